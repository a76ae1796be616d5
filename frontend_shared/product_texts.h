// The product's texts that the front ends show to the user, each spelt once.
#pragma once

namespace tavro_frontend
{
// The name of the service, as the media center shows its back end.
inline constexpr const char* kBackendName = "Tavro TV";
// The notification for a sign-in that the service refused.
inline constexpr const char* kLoginFailed = "Login to Tavro TV failed.";
// The notification for an add-on whose login or password is not set yet.
inline constexpr const char* kEnterSettings =
    "Enter your Tavro TV login and password in the add-on's settings.";
} // namespace tavro_frontend
