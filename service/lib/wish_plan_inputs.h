#pragma once

#include "http/api_reply.h"
#include "wish_planner.h"

#include <QJsonObject>
#include <optional>

// Reading the wish-plan requests. Each reader fills `out` and gives the refusal when the body will not
// do: 400 with a Chinese "error" and the code (bad_request, invalid_wish, invalid_date,
// invalid_date_range, invalid_budget, invalid_mode, invalid_plan).
namespace wish_plan_service {

std::optional<ApiReply> readWish(const QJsonObject& body, Wish& out);
std::optional<ApiReply> readGenerate(const QJsonObject& body, GenerateInput& out);
std::optional<ApiReply> readAdjust(const QJsonObject& body, AdjustInput& out);

} // namespace wish_plan_service
