// The version block: what the program says about itself.
#pragma once

namespace res {

struct VersionInfo {
    int fileVersion[4];
    int productVersion[4];
    const char* companyName;
    const char* fileDescription;
    const char* internalName;
    const char* originalFilename;
    const char* productName;
    const char* legalCopyright;
};

extern const VersionInfo kVersionInfo;

}  // namespace res
