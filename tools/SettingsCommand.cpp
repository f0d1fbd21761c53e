// settings: the store as the settings files filled it, setting by setting.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "Commands.h"
#include "HostError.h"
#include "HostProcess.h"
#include "Printable.h"
#include "StoreView.h"
#include "ZBaseException.h"

namespace {

struct SettingsOptions {
    std::string node;
    bool json = false;
};

void printText(const std::vector<store_view::Setting>& settings) {
    for (const store_view::Setting& setting : settings) {
        std::string key = printable(setting.key);
        for (std::size_t i = 0; i < setting.values.size(); ++i)
            std::printf("%s[%zu] = %s\n", key.c_str(), i, printable(setting.values[i]).c_str());
    }
}

// The values of a DS_UINT setting are numbers; a DS_STRING setting's are texts, digits or not,
// so that leading zeros and the file's exact text stay.
nlohmann::ordered_json jsonValue(const store_view::Setting& setting, const ZString& value) {
    unsigned number = 0;
    if (setting.isNumber && value.get(number)) return number;
    return jsonText(value);
}

void printJson(const std::vector<store_view::Setting>& settings) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const store_view::Setting& setting : settings) {
        nlohmann::ordered_json values = nlohmann::ordered_json::array();
        for (const ZString& value : setting.values) values.push_back(jsonValue(setting, value));
        out[jsonText(setting.key)] = std::move(values);
    }
    std::printf("%s\n", out.dump(2).c_str());
}

// Whether the store holds the node; a path the store cannot take is a usage error.
bool holdsNode(const ZString& node) {
    try {
        return store_view::nodeExists(node);
    } catch (ZBaseException& error) {
        error.fixMessage();
        throw HostError(kExitUsage, std::string("the node path is not one the settings store "
                                                "takes: ") +
                                        error.what());
    }
}

// Why a USER node is missing when no user file was read.
std::string absenceReason(const HostProcess& host, const ZString& node) {
    bool belowUser = node == L"USER" || node.rfind(L"USER.", 0) == 0;
    return belowUser && !host.files().userFile() ? " (with --station alone no user file is read)"
                                                 : "";
}

int runSettings(HostProcess& host, const SettingsOptions& options) {
    ZString node = ZString::fromUtf8(options.node);
    if (!node.isEmpty() && !holdsNode(node))
        throw HostError(kExitUsage,
                        "the settings hold no node " + printable(node) + absenceReason(host, node));
    std::vector<store_view::Setting> settings = store_view::collect(node);
    options.json ? printJson(settings) : printText(settings);
    return kExitOk;
}

void addSettingsCommand(CLI::App& program, CommandSet& commands) {
    auto options = std::make_shared<SettingsOptions>();
    CLI::App* command =
        commands.add(program, kSettingsCommand.name, kSettingsCommand.description,
                     [options](HostProcess& host) { return runSettings(host, *options); });
    command->add_option("NODE", options->node,
                        "Only the settings at and below this node, e.g. STATION.SYSTEM.Menus");
    command->add_flag("--json", options->json,
                      "Print a JSON object of keys and their values: numbers for a DS_UINT "
                      "setting, texts for a DS_STRING one");
}

}  // namespace

const ProgramCommand kSettingsCommand = {
    "settings", "Print the settings that the files put into the store.", addSettingsCommand};
