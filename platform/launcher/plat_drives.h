// CD drives: the stand-in for GetLogicalDriveStringsA and GetDriveTypeA. A "drive" is a mounted
// CD file system (iso9660 or udf) in /proc/self/mounts; its root is the mount point.
#pragma once
#include <string>
#include <vector>

// The mount points of CD file systems in mount-point order (byte order of their paths).
std::vector<std::string> plat_cd_mounts();
// 1 when the folder lies on a CD (the stand-in for GetDriveTypeA of its drive giving a CD-ROM):
// the mount whose point is the longest prefix of its full path is a CD file system. That mount
// point goes into point (n bytes, may be null) when it fits.
int plat_path_on_cd(const char *path, char *point, int n);
// Reads the mounts from another file instead (null restores /proc/self/mounts). The environment
// variable KRAVOLT_MOUNTS does the same for a whole process (tests).
void plat_drives_set_mounts_file(const char *path);
