#pragma once

// The version the program reports: product 1.18.0, build 70.
inline constexpr char kAppVersionText[] = "1.18.0+70";
