#include "fixture_oldsystem.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fixture.h"

namespace fixture
{

const std::vector<const char *> &Build540LogFiles()
{
    static const std::vector<const char *> files = {"/var/log/qorvsys.log", "/var/log/qorvman1.log",
                                                    "/var/log/qorvconn.log", "/var/log/qorvbackup.log"};
    return files;
}

void LayOutBuild540Data()
{
    LayOutVolumes({{"/volume1", 16}});
    MakeDirs("/volume1/photo/@eaDir/a.jpg", 0700);
    WriteFile("/volume1/photo/@eaDir/a.jpg/THUMB_M.jpg", "t", 0600);
    MakeDirs("/var/services");
    symlink("/volume1/photo", "/var/services/photo");
    // The system partition's database folder, on a file system the copy
    // knows, as the system partition is.
    Mount("tmpfs", "/var/database", "size=4m");
    MakeDirs("/var/database/pgsql/base", 0700);
    WriteFile("/var/database/pgsql/PG_VERSION", "8.3\n", 0600);
    symlink("/var/database/pgsql", "/var/services/pgsql");
    MakeDirs("/var/packages/Foo");
    FakeTool("/usr/qorv/pgsql/bin/dropdb");
    FakeTool("/usr/qorv/pgsql/bin/pg_dump", "", 0, "echo \"-- dump of database $5\"");
    FakeTool("/usr/qorv/bin/qorvindex");
    FakeTool("/usr/qorv/pgsql/bin/pg_controldata", "8\n");
    // The drop runs as the database owner, who records its call too.
    for (const char *path : {"/run/fake", "/run/fake/calls_usr_qorv_pgsql_bin_dropdb"}) {
        chmod(path, 0777);
    }
    for (const char *file : Build540LogFiles()) {
        WriteFile(file, "event records");
    }
}

void RemoveBuild540Data()
{
    umount("/volume1");
    umount("/var/database");
    unlink("/var/services/photo");
    unlink("/var/services/pgsql");
    RemoveTree("/var/packages");
}

} // namespace fixture
