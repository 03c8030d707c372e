#pragma once

#include <string>

// Small cover pictures of the demo catalogue, drawn from a number: a colour
// field with a frame and a few bands, as JPEG or as a Windows bitmap.
namespace catalogue {

inline constexpr int kCoverWidth = 120;
inline constexpr int kCoverHeight = 170;

std::string jpegCover(int number);
// A 24-bit bottom-up "BM" file, written byte by byte.
std::string bitmapCover(int number);
// Bytes that are neither a JPEG nor a bitmap.
std::string brokenCover();

}  // namespace catalogue
