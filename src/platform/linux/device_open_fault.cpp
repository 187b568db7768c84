// Why a device cannot be opened, in the words of link_fault.h: shared by
// kz417-download, kz417-monitor and kz417-fields, so each says it alike.
#include "platform/linux/device_open_fault.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace kz417 {

namespace {

// The group that may read and write the device, empty when only its owner
// may (a root-only device); and whether the user is listed in that group
// while this session, started before, is not yet in it.
void findAccessGroup(const std::string& path, LinkFault& fault) {
  struct stat status{};
  if (stat(path.c_str(), &status) != 0) return;
  if ((status.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP) || status.st_gid == 0) return;
  const group* owner = getgrgid(status.st_gid);
  if (!owner) return;
  fault.group = owner->gr_name;

  const passwd* user = getpwuid(getuid());
  bool listed = user && user->pw_gid == status.st_gid;
  for (char** member = owner->gr_mem; user && !listed && member && *member; ++member)
    listed = std::strcmp(*member, user->pw_name) == 0;
  std::vector<gid_t> session(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)) + 1);
  const int count = getgroups(static_cast<int>(session.size()), session.data());
  session.resize(static_cast<std::size_t>(std::max(count, 0)));
  const bool inSession =
      getegid() == status.st_gid || std::find(session.begin(), session.end(), status.st_gid) != session.end();
  fault.groupNeedsNewLogin = listed && !inSession;
}

}  // namespace

LinkFault deviceOpenFault(const std::string& path, int error) {
  LinkFault fault(LinkFaultKind::CannotOpen, path, 0, error, std::strerror(error));
  switch (error) {
    case EACCES:
    case EPERM:
      fault.kind = LinkFaultKind::NoPermission;
      findAccessGroup(path, fault);
      break;
    case EBUSY:
    case EWOULDBLOCK:
      fault.kind = LinkFaultKind::InUse;
      break;
    case ENOTTY:
    case EISDIR:
      fault.kind = LinkFaultKind::NotSerialDevice;
      break;
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
    case EIO:  // a ttyS node with no serial controller behind it
      fault.kind = LinkFaultKind::DeviceMissing;
      break;
    default:
      fault.kind = LinkFaultKind::CannotOpen;
      break;
  }
  return fault;
}

}  // namespace kz417
