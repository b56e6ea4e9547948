#pragma once

// Who publishes the application, as the about page names them.
inline constexpr char kPublisherName[] = "松灯工作室";
inline constexpr char kPublisherEmail[] = "hello@example.com";
