/* An application in strict C99. Its argument says how it ends: "fini", "sqlstop", or "exit" without a db_fini. */
#include <stdio.h>
#include <string.h>

#include "qvlib.h"

static void on_call_ends(SQLCA* sqlca) {
    printf("call ended with %ld %s\n", (long)sqlca->sqlcode, sqlca->sqlstate);
}

int main(int argc, char** argv) {
    SQLCA sqlca;
    if (argc != 3) return 2;

    memset(&sqlca, '?', sizeof sqlca);
    if (!db_version_check(10) || !db_init(&sqlca) || sqlca.sqlcode != 0) return 3;
    db_register_a_callback(&sqlca, QV_CALLBACK_CALL_ENDS, (a_callback)on_call_ends);
    db_string_connect(&sqlca, argv[2]);

    if (strcmp(argv[1], "sqlstop") == 0) sqlstop(&sqlca);
    if (strcmp(argv[1], "fini") == 0 && !db_fini(&sqlca)) return 4;
    return 0;
}
