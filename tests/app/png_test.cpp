// The screenshot writer, read back by a small decoder that understands exactly what a PNG
// reader needs to accept it: the signature, chunk lengths and CRCs, the zlib header and Adler
// checksum, and deflate stored blocks.
#include "app/render/png.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using app::render::adler32;
using app::render::crc32;
using app::render::encode_png;

// PNG integers are big-endian. Each byte is widened to unsigned before its shift, so a top byte of
// 0x80 or more never reaches an int's sign bit. The caller makes sure four bytes are there.
uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
           b[at + 3];
}

struct Decoded {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    int stored_blocks = 0;
};

// Fails the test (and returns false) on anything a strict reader would reject.
bool decode(const std::vector<uint8_t>& png, Decoded& out) {
    const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (png.size() < 8 || !std::equal(sig, sig + 8, png.begin())) {
        ADD_FAILURE() << "bad signature";
        return false;
    }
    std::vector<uint8_t> idat;
    std::vector<std::string> order;
    size_t at = 8;
    // Twelve bytes are the length, type and CRC that even an empty chunk has. A shorter tail ends
    // the loop and is caught by the comparison of at with the file size below.
    while (at + 12 <= png.size()) {
        const uint32_t len = be32(png, at);
        const std::string type(png.begin() + static_cast<long>(at) + 4,
                               png.begin() + static_cast<long>(at) + 8);
        if (at + 12 + len > png.size()) {
            ADD_FAILURE() << "chunk " << type << " runs past the end";
            return false;
        }
        // The CRC covers the type and the data but not the length, hence the start at + 4 and the
        // size len + 4. A mismatch fails the test yet decoding goes on; false is returned only
        // where the bytes cannot be read further.
        EXPECT_EQ(be32(png, at + 8 + len), crc32(png.data() + at + 4, len + 4)) << type;
        const uint8_t* data = png.data() + at + 8;
        if (type == "IHDR") {
            EXPECT_EQ(len, 13u);
            out.width = static_cast<int>(be32(png, at + 8));
            out.height = static_cast<int>(be32(png, at + 12));
            EXPECT_EQ(data[8], 8);   // bit depth
            EXPECT_EQ(data[9], 6);   // RGBA
            EXPECT_EQ(data[12], 0);  // no interlace
        } else if (type == "IDAT") {
            // One zlib stream may be split over several IDAT chunks, so their data is joined
            // before any of it is parsed.
            idat.insert(idat.end(), data, data + len);
        }
        order.push_back(type);
        at += 12 + len;
    }
    EXPECT_EQ(at, png.size());
    EXPECT_EQ(order.front(), "IHDR");
    EXPECT_EQ(order.back(), "IEND");

    // zlib: header, stored deflate blocks, Adler-32 of the inflated bytes.
    if (idat.size() < 6) {
        ADD_FAILURE() << "no image data";
        return false;
    }
    EXPECT_EQ((idat[0] * 256 + idat[1]) % 31, 0);
    EXPECT_EQ(idat[0] & 0x0f, 8);  // deflate
    std::vector<uint8_t> raw;
    size_t p = 2;
    for (bool last = false; !last;) {
        // A stored block opens with a flag byte, then its length and the length's complement, two
        // bytes each and little-endian, unlike PNG's own fields. Stored data ends on a whole byte,
        // so the next header starts on one too.
        if (p + 5 > idat.size()) {
            ADD_FAILURE() << "truncated deflate stream";
            return false;
        }
        last = idat[p] & 1;
        EXPECT_EQ((idat[p] >> 1) & 3, 0) << "only stored blocks are expected";
        const unsigned len = idat[p + 1] | (idat[p + 2] << 8);
        const unsigned nlen = idat[p + 3] | (idat[p + 4] << 8);
        EXPECT_EQ(len ^ 0xffffu, nlen);
        p += 5;
        if (p + len > idat.size()) {
            ADD_FAILURE() << "stored block runs past the end";
            return false;
        }
        raw.insert(raw.end(), idat.begin() + static_cast<long>(p),
                   idat.begin() + static_cast<long>(p + len));
        p += len;
        ++out.stored_blocks;
    }
    // Just the four bytes of the Adler-32 may remain after the last block.
    EXPECT_EQ(p + 4, idat.size());
    EXPECT_EQ(be32(idat, p), adler32(raw.data(), raw.size()));

    // Each row carries one filter byte ahead of its pixels: a 3x5 image has rows of 12 bytes and
    // (12 + 1) * 5 = 65 bytes in all.
    const size_t row = static_cast<size_t>(out.width) * 4;
    if (raw.size() != (row + 1) * static_cast<size_t>(out.height)) {
        ADD_FAILURE() << "wrong amount of image data";
        return false;
    }
    for (int y = 0; y < out.height; ++y) {
        const size_t start = static_cast<size_t>(y) * (row + 1);
        // Filter 0 leaves the bytes as they are, so the row can be copied without undoing
        // anything.
        EXPECT_EQ(raw[start], 0) << "filter of row " << y;
        out.rgba.insert(out.rgba.end(), raw.begin() + static_cast<long>(start) + 1,
                        raw.begin() + static_cast<long>(start + 1 + row));
    }
    return true;
}

std::vector<uint8_t> pattern(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // i * 7 alone repeats every 256 bytes, which would make all rows of a 1280-wide image (5120
    // bytes each) the same. The i / 13 term sets them apart, so swapped or repeated rows show.
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i * 7 + i / 13) & 0xff);
    return px;
}

TEST(AppPng, ChecksumsMatchKnownValues) {
    const std::string s = "123456789";
    const auto* d = reinterpret_cast<const uint8_t*>(s.data());
    EXPECT_EQ(crc32(d, s.size()), 0xCBF43926u);
    EXPECT_EQ(adler32(d, s.size()), 0x091E01DEu);
    // The CRC of an empty IEND chunk, which covers its type alone.
    EXPECT_EQ(crc32(reinterpret_cast<const uint8_t*>("IEND"), 4), 0xAE426082u);
}

TEST(AppPng, RoundTripsImagesOfEverySize) {
    // 1x1; a row that is not a multiple of anything; one just past a stored block's 65535
    // bytes; a screenshot-sized one spanning many blocks.
    const struct {
        // The least number of blocks counts the filter bytes: 128x128 gives 513 * 128 = 65664
        // bytes, just over one block, and 1280x72 gives 5121 * 72 = 368712, which needs six.
        int w, h, min_blocks;
    } cases[] = {{1, 1, 1}, {3, 5, 1}, {128, 128, 2}, {1280, 72, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const auto px = pattern(c.w, c.h);
        Decoded d;
        ASSERT_TRUE(decode(encode_png(c.w, c.h, px), d));
        EXPECT_EQ(d.width, c.w);
        EXPECT_EQ(d.height, c.h);
        EXPECT_GE(d.stored_blocks, c.min_blocks);
        EXPECT_EQ(d.rgba, px);
    }
}

}  // namespace
