// Draws the demo logo (data/demo/logo.jpg), 130 x 64 pixels to fit the
// catalogue page's logo place: the word TAMRIX in white block letters on a
// blue band with a book-spine stripe pattern. Built by hand,
// not part of the program:
//   g++ -std=c++20 -O2 data/demo/make_logo.cpp -lturbojpeg -o /tmp/make_logo
//   /tmp/make_logo data/demo/logo.jpg
#include <turbojpeg.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 130, kHeight = 64, kScale = 3;

// 5x7 letters, one string per row, '#' set.
const char* const kLetters[][7] = {
    {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "},  // T
    {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"},  // A
    {"#   #", "## ##", "# # #", "#   #", "#   #", "#   #", "#   #"},  // M
    {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"},  // R
    {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "},  // I
    {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"},  // X
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::vector<unsigned char> rgb(kWidth * kHeight * 3);
    auto set = [&](int x, int y, unsigned char r, unsigned char g, unsigned char b) {
        unsigned char* p = &rgb[(y * kWidth + x) * 3];
        p[0] = r, p[1] = g, p[2] = b;
    };
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            bool stripe = x < 14 && (x / 3) % 2 == 0 && y > 8 && y < kHeight - 8;
            if (stripe) {
                set(x, y, 230, 170, 40);
            } else {
                set(x, y, 20, 60 + y, 130 + y);
            }
        }
    }
    int left = 18, top = (kHeight - 7 * kScale) / 2;
    for (const auto& letter : kLetters) {
        for (int row = 0; row < 7; ++row) {
            for (int col = 0; col < 5; ++col) {
                if (letter[row][col] != '#') continue;
                for (int dy = 0; dy < kScale; ++dy) {
                    for (int dx = 0; dx < kScale; ++dx) {
                        set(left + col * kScale + dx, top + row * kScale + dy, 255, 255, 255);
                    }
                }
            }
        }
        left += 6 * kScale;
    }

    tjhandle encoder = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(encoder, rgb.data(), kWidth, 0, kHeight, TJPF_RGB, &jpeg, &size, TJSAMP_420, 85,
                    0) != 0) {
        return 1;
    }
    std::FILE* file = std::fopen(argv[1], "wb");
    bool ok = file && std::fwrite(jpeg, 1, size, file) == size && std::fclose(file) == 0;
    tjFree(jpeg);
    tjDestroy(encoder);
    return ok ? 0 : 1;
}
