// A table for the terminal, each column as wide as its widest cell on the screen.
#include "TextTable.h"

#include <algorithm>
#include <cstdio>

#include "DisplayWidth.h"

TextTable::TextTable(std::string title, std::vector<std::string> headers)
    : m_title(std::move(title)) {
    addRow(std::move(headers));
}

void TextTable::addRow(std::vector<std::string> cells) {
    cells.resize(std::max(cells.size(), m_widths.size()));
    m_widths.resize(cells.size());
    for (std::size_t column = 0; column < cells.size(); ++column)
        m_widths[column] = std::max(m_widths[column], displayWidth(cells[column]));
    m_rows.push_back(std::move(cells));
}

std::string TextTable::line(const std::vector<std::string>& cells) const {
    std::string out;
    for (std::size_t column = 0; column < cells.size(); ++column) {
        out += cells[column];
        if (column + 1 < cells.size())
            out += std::string(m_widths[column] - displayWidth(cells[column]) + 2, ' ');
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

void TextTable::print(const std::string& emptyNote) const {
    std::printf("%s\n\n", m_title.c_str());
    std::printf("%s\n", line(m_rows.front()).c_str());
    std::vector<std::string> rule;
    for (std::size_t width : m_widths) rule.push_back(std::string(width, '-'));
    std::printf("%s\n", line(rule).c_str());
    if (m_rows.size() == 1) std::printf("%s\n", emptyNote.c_str());
    for (std::size_t row = 1; row < m_rows.size(); ++row)
        std::printf("%s\n", line(m_rows[row]).c_str());
    std::printf("\n");
}
