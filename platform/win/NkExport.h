#pragma once

// Marks what a module exports, as __declspec(dllexport) does on Windows: modules are built with
// hidden visibility, so whatever is not marked stays inside its module.
#define NK_EXPORT __attribute__((visibility("default")))
