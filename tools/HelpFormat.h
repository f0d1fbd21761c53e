#pragma once

#include <cstddef>
#include <string>

#include <CLI/CLI.hpp>

/// CLI11's help, wrapped between words at kHelpColumns: a description beside an option or
/// command continues in its own column, any other line under its own start.
class WrappingHelpFormatter : public CLI::Formatter {
  public:
    static constexpr std::size_t kHelpColumns = 80;

    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode mode) const override;
};
