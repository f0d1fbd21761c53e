#pragma once

// Marks what a module exports, as __declspec(dllexport) does on Windows: modules are built with
// hidden visibility, so whatever is not marked stays inside its module. An exported class with
// virtual functions defines one of them out of line (the destructor, say), so that its vtable and
// type info live in its own library only and are not exported again by every library using it.
// Header-only templates stay unmarked: each user makes its own copy.
#define NK_EXPORT __attribute__((visibility("default")))
