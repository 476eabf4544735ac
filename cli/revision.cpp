/*
 * Opens a project's history, looks up one numbered revision and loads its bytes, reporting each
 * failure through msg.
 */
#include "cli/revision.h"

#include "cli/common.h"
#include "project/namerule.h"

using namespace zov;

namespace zovcli {

bool load_revision(const std::string& project, const std::string& name, long n, Revision& rev,
                   std::vector<unsigned char>& data) {
    History h;
    std::string err;
    if (!h.open(project, &err)) {
        msg(project, err);
        return false;
    }
    if (!h.exists()) {
        msg(project, _("Projektdatei hat keinen Verlauf"));
        return false;
    }
    std::string upper = name;
    upper_ascii(upper);
    if (!h.find(name, n, rev, &err)) {
        // Runs only when upper-casing changed the name; its error goes to err2, so the message
        // keeps the reason for the name as typed.
        std::string err2;
        if (upper == name || !h.find(upper, n, rev, &err2)) {
            msg(project, printable(err));
            return false;
        }
    }
    if (!h.bytes(rev, data, &err)) {
        msg(project, printable(err));
        return false;
    }
    return true;
}

}  // namespace zovcli
