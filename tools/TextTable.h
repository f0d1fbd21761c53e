#pragma once

#include <string>
#include <vector>

/// A table for the terminal: a title line, a header and rows, each column as wide as its widest
/// cell in terminal columns (see displayWidth), columns two blanks apart.
class TextTable {
  public:
    TextTable(std::string title, std::vector<std::string> headers);

    void addRow(std::vector<std::string> cells);
    /// The title, the header, a rule under it and the rows; a note in place of the rows when
    /// there are none.
    void print(const std::string& emptyNote) const;

  private:
    struct Cell {
        std::string text;
        std::size_t width;
    };

    void appendLine(std::string& out, const std::vector<Cell>& cells) const;

    std::string m_title;
    std::vector<std::vector<Cell>> m_rows;  // the header first
    std::vector<std::size_t> m_widths;
};
