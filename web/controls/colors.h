#pragma once

// The platform colours that pages name, as CSS backgrounds. Pages use CSS
// named colours ("gainsboro", "skyblue") for everything else.
namespace web::color {

inline constexpr const char* ButtonFace = "#f0f0f0";
inline constexpr const char* Menu = "#f0f0f0";
inline constexpr const char* MenuText = "#000000";
inline constexpr const char* ActiveCaptionGradient = "linear-gradient(to right, #99b4d1, #b9d1ea)";

}  // namespace web::color
