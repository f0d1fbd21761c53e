#pragma once

#include <string>
#include <vector>

// Files the store refuses, each with the place and the words of its message.
struct BadSettingsFile {
    const char* what;
    std::string content;
    const char* position;  // ":line:" of the fault
    const char* message;
};

inline std::vector<BadSettingsFile> badSettingsFiles() {
    std::string deep = "<settings>";
    for (int i = 0; i < 300; ++i) deep += "<node name=\"n\">";
    std::string bomb =
        "<?xml version=\"1.0\"?><!DOCTYPE settings [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
        "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
        "<settings><setting name=\"s\" type=\"DS_STRING\"><value>&c;</value></setting></settings>";
    std::string large = "<settings>\n<node name=\"Big\">\n";
    for (int i = 0; i < 60000; ++i)
        large += "<setting name=\"s" + std::to_string(i) +
                 "\" type=\"DS_STRING\"><value>some text</value></setting>\n";
    large +=
        "<setting name=\"late\" type=\"DS_UINT\"><value>nan</value></setting>\n</node></settings>";
    const std::string setting = "<settings><node name=\"A\"><setting name=\"s\" type=\"";

    return {
        {"not XML", "hello", ":1:", "syntax error"},
        {"empty file", "", ":1:", "no element"},
        {"truncated", "<settings>\n<node name=\"A\">", ":2:", "no element found"},
        {"wrong root", "<config/>", ":1:", "root element"},
        {"unknown element", "<settings><group/></settings>", ":1:", "unexpected element <group>"},
        {"unknown type", setting + "DS_FLOAT\"/></node></settings>",
         ":1:", "unknown type DS_FLOAT"},
        {"not a number", setting + "DS_UINT\"><value>12x</value></setting></node></settings>",
         ":1:", "not an unsigned"},
        {"overflow", setting + "DS_UINT\"><value>4294967296</value></setting></node></settings>",
         ":1:", "not an unsigned"},
        {"dotted name", "<settings><node name=\"A.B\"/></settings>", ":1:", "dot"},
        // Names are read eight bytes at a time, the last eight overlapping those before.
        {"dot in eight bytes", "<settings><node name=\"ABCDEFG.H\"/></settings>", ":1:", "dot"},
        {"dot at the end", "<settings><node name=\"ABCDEFGHIJ.K\"/></settings>", ":1:", "dot"},
        {"element named like the start of another", "<settings><nodes/></settings>",
         ":1:", "unexpected element <nodes>"},
        {"no name", "<settings><node/></settings>", ":1:", "without a name"},
        {"text outside a value", "<settings>stray</settings>", ":1:", "text outside a value"},
        {"one character outside a value", "<settings>x</settings>", ":1:", "text outside"},
        {"text after indentation", "<settings>\n          stray\n</settings>",
         ":2:", "text outside a value"},
        {"deep nesting", deep, ":1:", "nested deeper"},
        {"entity bomb", bomb, ":1:", "document type declarations are not allowed"},
        {"invalid UTF-8",
         setting + "DS_STRING\"><value>\xff\xfe</value></setting></node></settings>",
         ":1:", "not well-formed"},
        {"several megabytes", large, ":60003:", "not an unsigned"},
    };
}
