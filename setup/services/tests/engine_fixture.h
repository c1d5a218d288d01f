// A fresh folder per test with a destination ("dest") and a folder beside it ("outside") that no
// extraction may touch, the engine's console captured, and helpers to run the engine and to read
// back what it wrote.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "setup/services/engine_state.h"
#include "setup/services/unzip_console.h"
#include "setup/services/unzip_main.h"

namespace fs = std::filesystem;

inline std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every entry below root: "F " and the content for files, "D" for folders, "L " and the text
// for links.
inline std::map<std::string, std::string> TreeOf(const fs::path& root) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(root, ec))) return out;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string rel = it->path().lexically_relative(root).string();
        if (it->is_symlink())
            out[rel] = "L " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            out[rel] = "D";
        else
            out[rel] = "F " + Slurp(it->path());
    }
    return out;
}

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string leaf = std::string("services_") + info->test_suite_name() + "_" + info->name();
        for (char& c : leaf)
            if (c == '/') c = '_';
        root_ = fs::path(::testing::TempDir()) / leaf;
        fs::remove_all(root_);
        fs::create_directories(root_ / "outside");
        dest_ = (root_ / "dest").string();
        Put((root_ / "outside" / "keep.txt").string(), "keep");
        Console().clear();
        previous_ = unzip::SetConsoleSink([](const char* text) { Console() += text; });
        unzip::ForgetArchive();
    }
    void TearDown() override {
        unzip::SetConsoleSink(previous_);
        unzip::ForgetArchive();
        std::error_code ec;
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }

    static std::string& Console() {
        static std::string text;
        return text;
    }

    std::string Path(const std::string& name) const { return (root_ / name).string(); }

    // Writes bytes to name in the test folder; returns the path.
    std::string PutArchive(const std::string& name, const std::string& bytes) const {
        const std::string path = Path(name);
        Put(path, bytes);
        return path;
    }

    // Runs the engine with "unzip" and args.
    static int Run(const std::vector<std::string>& args) {
        std::vector<const char*> argv{"unzip"};
        for (const auto& a : args) argv.push_back(a.c_str());
        return UnzipMain(static_cast<int>(argv.size()), argv.data());
    }
    int Extract(const std::string& archive, std::vector<std::string> patterns = {}) const {
        std::vector<std::string> args{"-qq", archive};
        args.insert(args.end(), patterns.begin(), patterns.end());
        args.push_back("-d");
        args.push_back(dest_);
        return Run(args);
    }

    static std::string Slurp(const std::string& path) { return ::Slurp(fs::path(path)); }
    static void Put(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    static std::map<std::string, std::string> Tree(const fs::path& root) { return TreeOf(root); }

    // The test folder holds nothing but the destination, the archives and the untouched "outside".
    void ExpectNothingOutside() const {
        for (const auto& item : fs::directory_iterator(root_)) {
            const std::string name = item.path().filename().string();
            EXPECT_TRUE(name == "dest" || name == "outside" || item.path().extension() == ".zip")
                << "unexpected " << name;
        }
        const std::map<std::string, std::string> expected{{"keep.txt", "F keep"}};
        EXPECT_EQ(Tree(root_ / "outside"), expected);
    }

    static unsigned Mode(const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0;
    }
    static long long MTime(const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_mtime) : -1;
    }

    fs::path root_;
    std::string dest_;
    unzip::ConsoleSink previous_ = nullptr;
};
