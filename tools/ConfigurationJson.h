#pragma once

#include <nlohmann/json.hpp>

class HostProcess;

/// The configuration as `show --json` prints it: each section under its key.
nlohmann::ordered_json configurationJson(HostProcess& host);
/// The host's File menu as the recent projects fill it, item by item: {"label", "id"}, or
/// {"separator": true}; labels are raw menu text ("&1 ...", "&&" for "&").
nlohmann::ordered_json fileMenuJson();
