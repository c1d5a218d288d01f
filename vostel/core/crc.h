// CRC: a running 32-bit cyclic redundancy check over bytes, texts, buffers and files.
// The register starts at 0 and no final complement is applied, so checksums stored by earlier
// versions stay valid; callers wanting the usual CRC-32 reset to 0xFFFFFFFF and complement.
#pragma once

class BINARY;

class CRC {
public:
    CRC() = default;
    CRC(const CRC&) = default;
    CRC& operator=(const CRC&) = default;

    void Reset(int value) { Register = static_cast<unsigned int>(value); }

    unsigned long UpdateCrc(unsigned char byte);
    unsigned long UpdateCrc(char byte) { return UpdateCrc(static_cast<unsigned char>(byte)); }
    // len -1 means strlen(data); len <= 0 otherwise feeds nothing.
    unsigned long UpdateCrc(const char* data, int len);
    unsigned long UpdateCrc(const BINARY& b);

    // Feeds up to maxBytes of the file (0xFFFFFFFF: all of it). Returns 1 when the whole file or
    // exactly maxBytes were fed, 0 on a shorter file or when it cannot be opened.
    int UpdateFromFile(const char* path, unsigned long maxBytes, const char* mode);

    unsigned long Value() const { return Register; }

private:
    unsigned int Register = 0;
};
