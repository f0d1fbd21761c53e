// Help text that fits an 80-column terminal.
#include "HelpFormat.h"

#include <sstream>

#include "DisplayWidth.h"

namespace {

// Where a line's wrapped text continues: beside an option or command, the description column;
// otherwise under the line's first character. The line is wider than the description column.
std::size_t continuationColumn(const std::string& line, std::size_t descriptionColumn) {
    std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) return 0;
    bool besideName = start > 0 && line[descriptionColumn - 1] == ' ';
    return besideName && start < descriptionColumn ? descriptionColumn : start;
}

std::string wrapped(const std::string& line, std::size_t descriptionColumn, std::size_t columns) {
    if (displayWidth(line) <= columns) return line + "\n";
    std::size_t indent = continuationColumn(line, descriptionColumn);
    std::string out = line.substr(0, indent);
    std::size_t used = displayWidth(out);
    std::istringstream words(line.substr(indent));
    for (std::string word; words >> word;) {
        std::size_t width = displayWidth(word);
        if (used > indent && used + 1 + width > columns) {
            out += "\n" + std::string(indent, ' ');
            used = indent;
        }
        if (used > indent) {
            out += ' ';
            ++used;
        }
        out += word;
        used += width;
    }
    return out + "\n";
}

}  // namespace

std::string WrappingHelpFormatter::make_help(const CLI::App* app, std::string name,
                                             CLI::AppFormatMode mode) const {
    std::istringstream help(CLI::Formatter::make_help(app, std::move(name), mode));
    std::string out;
    for (std::string line; std::getline(help, line);)
        out += wrapped(line, get_column_width(), kHelpColumns);
    return out;
}
