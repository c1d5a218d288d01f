// Test support for the order mail: the text between its cipher markers, deciphered by openssl with
// the key given as hex, so tests compare it with the order text that was sent.
#pragma once

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace ordertest {

// The deciphered order text (padding "@" dropped), or "<no cipher text>" / "<openssl failed>";
// folder takes the two work files.
inline std::string DecipheredOrderMail(const std::string& message, const std::string& keyHex,
                                       const std::string& folder) {
    const auto begin = message.find("BEGIN\r\n");
    const auto end = message.find("HALVO ENCRYPTED EMAIL -- END");
    if (begin == std::string::npos || end == std::string::npos || end < begin) return "<no cipher text>";
    std::string hex, bytes;
    for (char c : message.substr(begin + 7, end - begin - 7))
        if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    const std::string cipher = folder + "/cipher.bin", plainFile = folder + "/plain.bin";
    std::ofstream(cipher, std::ios::binary) << bytes;
    if (std::system(("openssl enc -d -bf-cbc -provider legacy -provider default -nopad -K " + keyHex +
                     " -iv 0000000000000000 -in '" + cipher + "' -out '" + plainFile + "' 2>/dev/null")
                        .c_str()) != 0)
        return "<openssl failed>";
    std::ifstream in(plainFile, std::ios::binary);
    std::string plain{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    while (!plain.empty() && plain.back() == '@') plain.pop_back();
    return plain;
}

}  // namespace ordertest
