// Test support shared by every test folder. ScratchDirTest gives each test a fresh temporary
// folder with helpers to put and read raw bytes, so what lands on the disk can be checked byte
// for byte; SandboxTest also makes that folder the current directory for the test's duration, so
// files the library writes beside the program ("logit.log", "assert.log") land there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

class ScratchDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps runs of the same test from other checkouts or binaries apart.
        dir_ = std::filesystem::path(::testing::TempDir()) /
               (std::string("scratch_") + info->test_suite_name() + "_" + info->name() + "_" +
                std::to_string(getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void Put(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::filesystem::path dir_;
};

class SandboxTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        ScratchDirTest::TearDown();
    }

    std::filesystem::path previous_;
};
