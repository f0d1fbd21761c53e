#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

// A fresh directory for one test, removed with everything in it afterwards.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "nktools-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

    std::string write(const std::string& name, const std::string& content) const {
        std::string full = file(name);
        std::ofstream(full, std::ios::binary) << content;
        return full;
    }

    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }

    // Every entry with what it holds: a file's bytes (its size only past 1 MiB), a link's target.
    std::map<std::string, std::string> contents() const {
        std::map<std::string, std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(m_path)) {
            std::string& content = out[entry.path().filename().string()];
            if (entry.is_symlink())
                content = "-> " + std::filesystem::read_symlink(entry.path()).string();
            else if (!entry.is_regular_file())
                content = "(not a file)";
            else if (entry.file_size() > (1u << 20))
                content = "(" + std::to_string(entry.file_size()) + " bytes)";
            else
                content = read(entry.path().string());
        }
        return out;
    }

  private:
    std::filesystem::path m_path;
};
