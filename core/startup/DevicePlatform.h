#pragma once
// What the device services ask the platform: the storage permission and whether the internet is
// reachable. A phone runner installs its own; the desktop one reports the permission granted
// and the internet reachable. Tests install one that says otherwise.
#include <string>

namespace PLCore {

class DevicePlatform {
public:
    static constexpr const char* WRITE_EXTERNAL_STORAGE = "android.permission.WRITE_EXTERNAL_STORAGE";

    virtual ~DevicePlatform() = default;
    // Whether the app may write shared storage (the device settings' question).
    virtual bool HasStoragePermission() = 0;
    // Whether the user has granted a named platform permission.
    virtual bool HasUserAuthorizedPermission(const std::string& permission) = 0;
    // Asks the user for it (the answer arrives later, if at all).
    virtual void RequestUserPermission(const std::string& permission) = 0;
    virtual bool IsInternetReachable() = 0;

    // The installed platform, or the desktop one.
    static DevicePlatform& Current();
    static void SetCurrent(DevicePlatform* platform);  // not owned; nullptr: the desktop one
};

class DesktopDevicePlatform final : public DevicePlatform {
public:
    bool HasStoragePermission() override { return true; }
    bool HasUserAuthorizedPermission(const std::string&) override { return true; }
    // Desktops have no run-time permissions to ask for.
    void RequestUserPermission(const std::string&) override {}
    bool IsInternetReachable() override { return true; }
};

}  // namespace PLCore
