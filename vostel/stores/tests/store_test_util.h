// Helpers for the keyed-store tests: a scratch folder per test, raw file access, and a view of a
// HASH's rows in table order.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vostel/os/assert.h"
#include "vostel/stores/hash.h"

namespace storetest {

namespace fs = std::filesystem;

class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(::testing::TempDir()) /
               (std::string("stores_") + info->test_suite_name() + "_" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const char* name) const { return (dir_ / name).string(); }
    int FilesInDir() const {
        return static_cast<int>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }

    fs::path dir_;
};

// Collects the conditions of the reports made during its life; they stay silent.
class Reports {
public:
    Reports() {
        previous_ =
            halvo::SetAssertHook([this](const ASSERTREPORT& r) { conditions.push_back(r.condition); });
    }
    ~Reports() { halvo::SetAssertHook(previous_); }
    Reports(const Reports&) = delete;
    Reports& operator=(const Reports&) = delete;

    std::vector<std::string> conditions;

private:
    halvo::AssertCounter counter_;  // first: keeps the reports silent and out of the log
    halvo::AssertHook previous_;
};

inline std::string Disk(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string Fixture(const char* name) {
    return Disk(std::string(HALVO_TEST_DATA) + "/" + name);
}

inline std::string Bytes(const BINARY& b) {
    return b.IsNull() ? std::string() : std::string(b.Buffer, static_cast<std::size_t>(b.Length()));
}

inline STRING Str(const std::string& bytes) {
    STRING s;
    s.BINARY::Append(bytes.data(), static_cast<int>(bytes.size()));
    return s;
}

// Exposes the protected members of HASH that the tests look at.
class HashProbe : public HASH {
public:
    HashProbe() = default;
    explicit HashProbe(const STRING& text) : HASH(text) {}
    using HASH::GetKeyString;
    using HASH::ItemByIndex;
    using HASH::KeyIndex;
    using HASH::LockTable;

    // The same members on any HASH: a member pointer named through this class may be applied to
    // a plain HASH.
    static STRING& Item(HASH& h, int i) { return (h.*(&HashProbe::ItemByIndex))(i); }
    static int Index(const HASH& h, const char* key) { return (h.*(&HashProbe::KeyIndex))(key); }
    static const char* KeyString(const HASH& h) { return (h.*(&HashProbe::GetKeyString))(); }
};

struct Row {
    std::string key;
    std::string value;
    bool binary = false;
    bool null = false;
    bool operator==(const Row&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << '{' << ::testing::PrintToString(r.key) << '=' << ::testing::PrintToString(r.value)
              << (r.binary ? " bin" : "") << (r.null ? " null" : "") << '}';
}

// The rows in table order.
inline std::vector<Row> Rows(HASH& h) {
    const STRINGARRAY keys = h.EnumKeys();
    std::vector<Row> rows;
    for (int i = 0; i < keys.NumItems(); ++i) {
        const STRING& v = HashProbe::Item(h, i);
        rows.push_back({Bytes(keys[i]), Bytes(v), v.CheckFlag(STRINGFLAG_BINARYVALUE) != 0, v.IsNull()});
    }
    return rows;
}

}  // namespace storetest
