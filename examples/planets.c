/* Connects, fills a table from an array, prints it through a cursor and shows how a statement fails.
 *
 *     planets [CONNECTION-STRING]
 */
#include <stdio.h>
#include <stdlib.h>

#include "qvlib.h"

enum { column_count = 3, planet_count = 4 };

struct planet {
    char name[16];
    int32_t moons;
    double year_in_days;
};

static SQLCA sqlca;

static void print_outcome(const char* action) {
    char message[256];
    printf("%s: SQLCODE %d, SQLSTATE %s: %s\n", action, (int)sqlca.sqlcode, sqlca.sqlstate,
           sqlerror_message(&sqlca, message, sizeof message));
}

/* Every call reports through the SQLCA: a negative code is an error, a positive one a warning. */
static void check(const char* action) {
    if (sqlca.sqlcode >= 0) return;
    print_outcome(action);
    db_fini(&sqlca);
    exit(EXIT_FAILURE);
}

static void bind_variable(a_sqlvar* variable, int16_t type, void* data, size_t size) {
    variable->sqltype = type;
    variable->sqldata = data;
    variable->sqllen = (int16_t)size;
}

/* An SQLDA describes host variables, row after row. */
static SQLDA* describe_planets(struct planet* planets, int count) {
    SQLDA* sqlda = alloc_sqlda_noind(count * column_count);
    if (sqlda == NULL) exit(EXIT_FAILURE);
    sqlda->sqld = sqlda->sqln;
    a_sqlvar* variable = sqlda->sqlvar;
    for (struct planet* planet = planets; planet != planets + count; ++planet) {
        bind_variable(variable++, QV_TYPE_TEXT, planet->name, sizeof planet->name);
        bind_variable(variable++, QV_TYPE_INT32, &planet->moons, sizeof planet->moons);
        bind_variable(variable++, QV_TYPE_DOUBLE, &planet->year_in_days, sizeof planet->year_in_days);
    }
    return sqlda;
}

static uint16_t prepare(const char* text) {
    uint16_t statement = 0;
    dbpp_prepare_describe(&sqlca, NULL, NULL, &statement, text, NULL, NULL, QV_PREPARE_DROP_AFTER_USE, 0);
    check("prepare");
    return statement;
}

static void insert_planets(void) {
    struct planet planets[planet_count] = {
        {"Earth", 1, 365.26}, {"Mars", 2, 686.98}, {"Mercury", 0, 87.97}, {"Venus", 0, 224.70}};
    SQLDA* rows = describe_planets(planets, planet_count);
    const uint16_t insert = prepare("INSERT INTO planets VALUES (?, ?, ?)");
    dbpp_execute_array(&sqlca, NULL, NULL, &insert, rows, NULL, planet_count);
    check("insert");
    printf("Inserted %d rows.\n", (int)sqlca.sqlerrd[QV_DETAIL_ROW_COUNT]);
    free_sqlda_noind(rows);
    dbpp_commit(&sqlca, 0);
    check("commit");
}

static void print_planets(void) {
    struct planet planet;
    SQLDA* row = describe_planets(&planet, 1);
    const uint16_t query = prepare("SELECT name, moons, year_in_days FROM planets ORDER BY year_in_days");
    dbpp_open(&sqlca, "by_year", NULL, NULL, &query, NULL, 0, 0, 0);
    check("open");
    for (;;) {
        dbpp_fetch(&sqlca, "by_year", QV_FETCH_RELATIVE, 1, row, 0, 0);
        check("fetch");
        if (sqlca.sqlcode == QV_SQLCODE_NOT_FOUND) break;
        printf("%-8s %d moon(s), a year of %6.2f days\n", planet.name, (int)planet.moons, planet.year_in_days);
    }
    dbpp_close(&sqlca, "by_year");
    free_sqlda_noind(row);
}

int main(int argc, char** argv) {
    db_init(&sqlca);
    check("start");
    db_string_connect(&sqlca, argc > 1 ? argv[1] : "UID=demo;DBF=demo.db");
    check("connect");

    dbpp_execute_imm(&sqlca, "CREATE TABLE planets (name VARCHAR(15), moons INTEGER, year_in_days DOUBLE)", 0);
    check("create");
    insert_planets();
    print_planets();

    dbpp_execute_imm(&sqlca, "DELETE FROM comets", 0);
    print_outcome("DELETE FROM comets");

    dbpp_disconnect(&sqlca, NULL);
    db_fini(&sqlca);
    return EXIT_SUCCESS;
}
