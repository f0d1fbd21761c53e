#pragma once

/// The string table that a resource module carries: entries in ascending id order, exported
/// under the names below. The resource compiler writes it from the module's .rc source.
struct NkStringResource {
    unsigned id;
    const wchar_t* text;  ///< UTF-16 code units
    unsigned length;
};

#define NK_STRING_TABLE_SYMBOL "NkStringTable"
#define NK_STRING_TABLE_SIZE_SYMBOL "NkStringTableSize"
