// A table for the terminal, each column as wide as its widest cell on the screen.
#include "TextTable.h"

#include <algorithm>
#include <cstdio>

#include "DisplayWidth.h"

TextTable::TextTable(std::string title, std::vector<std::string> headers)
    : m_title(std::move(title)) {
    // The header is stored as the first row, so it counts towards the widths and m_rows is never
    // empty, which print relies on.
    addRow(std::move(headers));
}

void TextTable::addRow(std::vector<std::string> cells) {
    // A short row is filled up with empty cells; a longer one adds columns, and earlier rows stay
    // as short as they were.
    std::size_t columns = std::max(cells.size(), m_widths.size());
    m_widths.resize(columns);
    std::vector<Cell> row;
    row.reserve(columns);
    for (std::size_t column = 0; column < columns; ++column) {
        std::string text = column < cells.size() ? std::move(cells[column]) : std::string();
        std::size_t width = displayWidth(text);
        m_widths[column] = std::max(m_widths[column], width);
        row.push_back({std::move(text), width});
    }
    m_rows.push_back(std::move(row));
}

void TextTable::appendLine(std::string& out, const std::vector<Cell>& cells) const {
    std::size_t start = out.size();
    for (std::size_t column = 0; column < cells.size(); ++column) {
        out += cells[column].text;
        // With a column 5 wide and a cell of 3, this adds 5 - 3 + 2 = 4 blanks. The subtraction
        // cannot wrap, as addRow keeps each column at least as wide as its cells.
        if (column + 1 < cells.size()) out.append(m_widths[column] - cells[column].width + 2, ' ');
    }
    while (out.size() > start && out.back() == ' ') out.pop_back();
    out += '\n';
}

void TextTable::print(const std::string& emptyNote) const {
    std::string out = m_title + "\n\n";
    appendLine(out, m_rows.front());
    std::vector<Cell> rule;
    for (std::size_t width : m_widths) rule.push_back({std::string(width, '-'), width});
    appendLine(out, rule);
    // A single row means the header alone.
    if (m_rows.size() == 1) out += emptyNote + "\n";
    for (std::size_t row = 1; row < m_rows.size(); ++row) appendLine(out, m_rows[row]);
    out += '\n';
    // The result goes unchecked here; main tests the stream for errors at the end.
    std::fwrite(out.data(), 1, out.size(), stdout);
}
