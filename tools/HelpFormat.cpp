// Help text that fits an 80-column terminal.
#include "HelpFormat.h"

#include <sstream>

#include "DisplayWidth.h"

namespace {

// Where a line's wrapped text continues: beside an option or command, the description column;
// otherwise under the line's first character.
std::size_t continuationColumn(const std::string& line, std::size_t descriptionColumn) {
    std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) return 0;
    bool besideName = start > 0 && line.size() > descriptionColumn &&
                      line[descriptionColumn - 1] == ' ' && line[descriptionColumn] != ' ';
    return besideName && start < descriptionColumn ? descriptionColumn : start;
}

// The longest head of word that fits in room columns, at least one character.
std::size_t fittingBytes(const std::string& word, std::size_t room) {
    std::size_t end = 0;
    for (std::size_t next = 1; next <= word.size(); ++next) {
        if (next < word.size() && (word[next] & 0xC0) == 0x80) continue;
        if (end > 0 && displayWidth(word.substr(0, next)) > room) break;
        end = next;
    }
    return end;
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
        while (used + width > columns && width > 1) {
            std::size_t head = fittingBytes(word, columns - used);
            out += word.substr(0, head) + "\n" + std::string(indent, ' ');
            word.erase(0, head);
            used = indent;
            width = displayWidth(word);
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
