#pragma once

// Shared by the cipher tests: a cipher whose state a test may look at, and
// the list of block paths this CPU can run.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cipher/Ciphers/rijndael.h"

namespace borvik::test {

class PeekRijndael : public TCrypt_rijndael {
public:
    bool ScheduleZero() const {
        for (const auto& row : rk)
            for (auto w : row)
                if (w != 0) return false;
        for (const auto& row : drk)
            for (auto w : row)
                if (w != 0) return false;
        return true;
    }
    bool ChainingWiped() const {
        for (int i = 0; i < 16; ++i)
            if (IV[i] != 0xFF || CV[i] != 0xFF) return false;
        return true;
    }
    std::vector<std::uint8_t> Chaining() const { return std::vector<std::uint8_t>(CV, CV + 16); }
    void SetChaining(const std::vector<std::uint8_t>& value) { std::memcpy(CV, value.data(), 16); }
};

inline std::vector<TCrypt_rijndael::BlockPath> AvailablePaths() {
    std::vector<TCrypt_rijndael::BlockPath> paths{TCrypt_rijndael::BlockPath::Table};
    if (TCrypt_rijndael::HardwareAvailable()) paths.push_back(TCrypt_rijndael::BlockPath::AesNi);
    return paths;
}

inline std::string PathName(const ::testing::TestParamInfo<TCrypt_rijndael::BlockPath>& info) {
    return info.param == TCrypt_rijndael::BlockPath::Table ? "Table" : "AesNi";
}

// Fixture for tests that run once per block path.
class PerPath : public ::testing::TestWithParam<TCrypt_rijndael::BlockPath> {
protected:
    template <class Cipher>
    void Use(Cipher& cipher) {
        ASSERT_TRUE(cipher.SetPath(GetParam()));
    }
};

// The hardware path is tested where the CPU has it; say so when it has not.
inline void NoteMissingHardware() {
    if (!TCrypt_rijndael::HardwareAvailable())
        std::fprintf(stderr, "note: this CPU has no AES instructions; only the table path is tested\n");
}

}  // namespace borvik::test
