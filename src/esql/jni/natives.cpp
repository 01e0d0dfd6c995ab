// The native methods of the Java logon class com.brakken.twl.logon.TWLConnect.
#include <algorithm>

#include "connect/connect_attempt.h"
#include "connect/connect_log.h"
#include "connect/server_control.h"
#include "connect/server_start.h"
#include "esql/global_client.h"
#include "esql/jni/java.h"
#include "esql/jni/logon_exception.h"
#include "esql/server_search.h"
#include "esql/sqlca.h"
#include "parameters/conn_parms.h"
#include "request/client_connection.h"
#include "streams/streams.h"
#include "utils/message_ids.h"

namespace qv {
namespace {

// What a worker needs for one native call. The first three members refer to things that run_native
// keeps alive, so a NativeCall must not be stored; the status and the parameter set start fresh
// each time.
struct NativeCall {
    JNIEnv& env;
    const JavaStrings& strings;
    a_client_state& client;
    a_request_status status{client};
    a_conn_parm_set parms = {};
};

// Keeps the library started, with an SQLCA of its own, while the worker runs.
template <class Worker, class... Args>
jboolean run_native(JNIEnv& env, Worker worker, Args... arguments) {
    SQLCA sqlca{};
    db_init(&sqlca);
    // Only a db_init that succeeded is paired with a db_fini.
    if (sqlca_code(sqlca) != sqlcode::ok) return JNI_FALSE;
    bool done = false;
    // This block ends before db_fini, so the strings, the client reference and the call's status
    // and parameters are gone before the library may stop.
    if (const JavaStrings strings{env}) {
        const Ref client = global_client();
        NativeCall call{.env = env, .strings = strings, .client = *client};
        done = worker(call, arguments...);
    }
    db_fini(&sqlca);
    return done ? JNI_TRUE : JNI_FALSE;
}

// The dialog's three vectors, which hold one element for each server.
class ServerVectors {
public:
    // The vectors are the caller's references and are not released here. A null one is caught by
    // the bool test.
    ServerVectors(const NativeCall& call, jobject names, jobject addresses, jobject ports)
        : env_{call.env}, strings_{call.strings}, names_{names}, addresses_{addresses}, ports_{ports} {}

    explicit operator bool() const {
        return new_integer_ != nullptr && add_element_ != nullptr && remove_all_ != nullptr && names_ != nullptr &&
               addresses_ != nullptr && ports_ != nullptr;
    }

    // Empties the three vectors, then adds the port, name and address of each server. It stops at
    // the first failure, and a false answer promises nothing about the vectors' lengths.
    [[nodiscard]] bool replace_with(const c_srv_list& servers) const {
        if (!clear(names_) || !clear(addresses_) || !clear(ports_)) return false;
        return std::ranges::all_of(servers.entries(), [this](const c_srv_entry& entry) {
            const a_located_server server = describe_server(entry);
            // The && makes no further Java call once one has failed. The temporaries go when this
            // statement ends, so a long list holds new references for one server at a time.
            return add(ports_, integer(server.port).get()) && add(names_, strings_.from_text(server.name).get()) &&
                   add(addresses_, strings_.from_text(server.address).get());
        });
    }

private:
    [[nodiscard]] bool clear(jobject vector) const {
        env_.CallVoidMethod(vector, remove_all_);
        return !env_.ExceptionCheck();
    }

    [[nodiscard]] bool add(jobject vector, jobject element) const {
        // A null element means that making it failed, perhaps with an exception pending, so the
        // vector must not be called.
        if (element == nullptr) return false;
        env_.CallVoidMethod(vector, add_element_, element);
        return !env_.ExceptionCheck();
    }

    [[nodiscard]] LocalRef<jobject> integer(uint32_t value) const {
        return local_ref<jobject>(env_, env_.NewObject(integer_class_.get(), new_integer_, static_cast<jint>(value)));
    }

    JNIEnv& env_;
    const JavaStrings& strings_;
    jobject names_;
    jobject addresses_;
    jobject ports_;
    // Members are initialised in the order of declaration, so env_ must precede the classes, and
    // the classes the ids taken from them.
    JavaClass integer_class_{env_, "java/lang/Integer"};
    JavaClass vector_class_{env_, "java/util/Vector"};
    jmethodID new_integer_ = integer_class_.constructor("(I)V");
    jmethodID add_element_ = vector_class_.method("addElement", "(Ljava/lang/Object;)V");
    jmethodID remove_all_ = vector_class_.method("removeAllElements", "()V");
};

// The vectors are changed only after the search, so a failure before it leaves the old entries.
// Finding no server is still a success, with all three vectors empty.
bool find_servers(NativeCall& call, jobject names, jobject addresses, jobject ports) {
    const ServerVectors vectors{call, names, addresses, ports};
    if (!vectors) return false;
    const std::string_view links = strm_protocol_name(link_protocol::tcpip);
    conn_parm_set(call.parms, conn_keyword::CommLinks, links);
    const Ref log = connect_log_create(call.parms, call.client, call.status);
    if (!log || !client_create_transport(call.client, &call.parms)) return false;

    // To the dialog, a network that cannot be searched is one without servers.
    c_srv_list servers;
    (void)StrmStartLinks(links, call.client.transport(), log.get());
    (void)search_servers(call.client, servers, 0);
    return vectors.replace_with(servers);
}

bool start_server(NativeCall& call) {
    const Ref log = connect_log_create(call.parms, call.client, call.status);
    if (!log || !client_create_transport(call.client, &call.parms)) {
        // For this code start_engine throws an EngineStartException instead of merely answering
        // false.
        request_status_set_error(call.status, sqlcode::client_out_of_memory);
        return false;
    }
    client_apply_parms(call.client, call.parms, log.get());
    // These two are set after client_apply_parms, which works without them, and before the record
    // that hands the set to i_cs_StartEngine.
    conn_parm_set_num(call.parms, conn_keyword::LivenessTimeout, 0);
    conn_parm_set(call.parms, conn_keyword::Charset, "unspecified");
    log->write(msg::java_starting_server);

    a_start_server_record record{.client = call.client, .parms = call.parms, .suppress_ha = true};
    if (i_cs_StartEngine(call.status, record, server_probe::first) != worker_result::ok) return false;
    log->write(msg::java_server_started);
    return true;
}

// Java learns the outcome in one of two ways: an exception for an error in the status, with result
// left untouched, or the returned boolean, which is also written to result[0] if an array was
// passed. A null for either string ends the call with an exception.
bool start_engine(NativeCall& call, jstring server_name, jstring start_line, jbooleanArray result) {
    const std::optional name = call.strings.to_text(server_name);
    const std::optional line = name ? call.strings.to_text(start_line) : std::nullopt;
    if (!name || !line) return false;
    conn_parm_set(call.parms, conn_keyword::ServerName, *name);
    if (!line->empty()) conn_parm_set(call.parms, conn_keyword::StartLine, *line);

    const bool started = start_server(call);
    if (jni_throw_for_sqlcode(call.env, call.strings, call.status)) return false;
    const jboolean element = started ? JNI_TRUE : JNI_FALSE;
    // The array needs at least one element, or Java raises an index exception here.
    if (result != nullptr) call.env.SetBooleanArrayRegion(result, 0, 1, &element);
    return started;
}

// Malformed text gives false without a Java exception; a null string gives false with one pending.
bool parse_parms(NativeCall& call, jstring connection_string) {
    const std::optional text = call.strings.to_text(connection_string);
    return text && conn_parms_parse(call.parms, *text) == parse_result::ok;
}

bool shutdown_engine(NativeCall& call, jstring connection_string) {
    if (!parse_parms(call, connection_string)) return false;
    a_server_control_record record{.client = call.client, .parms = call.parms};
    const worker_result result = i_cs_StopEngine(call.status, record);
    // A conversation that broke off also counts as a stopped server.
    return result == worker_result::ok || result == worker_result::connection_lost;
}

// Logs in to the server, asks it to stop the database and drops the connection again. An error in
// the status is answered with false alone and not turned into a Java exception.
bool stop_database(NativeCall& call, jstring connection_string) {
    if (!parse_parms(call, connection_string)) return false;
    const Ref log = connect_log_create(call.parms, call.client, call.status);
    if (!log) return false;
    // Both permissions are off, so that a request to stop a database does not first start a server
    // or that database.
    a_connect_record connect{
        .parms = call.parms, .client = call.client, .autostart_permitted = false, .database_start_permitted = false};
    const a_attempt_outcome attempt = i_cs_Connect(call.status, connect, connect_depth::login);
    if (!succeeded(attempt.result)) return false;

    a_server_control_record record{.client = call.client, .parms = call.parms, .connection = attempt.connection.get()};
    // This must be settled before the release below, which is given the same status. A successful
    // result does not suffice if the status holds an error.
    const bool stopped = succeeded(i_cs_StopDatabase(call.status, record)) && !call.status.has_error();
    if (attempt.connection->connected()) (void)i_cs_ReleaseConnection(*attempt.connection, call.status);
    return stopped;
}

}  // namespace
}  // namespace qv

extern "C" {

// The Java VM finds these functions by names built from package, class and method, so renaming one
// breaks its link to the Java class.
jboolean Java_com_brakken_twl_logon_TWLConnect_findServers(JNIEnv* env, jobject /*self*/, jobject names,
                                                           jobject addresses, jobject ports) {
    return qv::run_native(*env, qv::find_servers, names, addresses, ports);
}

jboolean Java_com_brakken_twl_logon_TWLConnect_startEngine(JNIEnv* env, jobject /*self*/, jstring server_name,
                                                           jstring start_line, jbooleanArray result) {
    return qv::run_native(*env, qv::start_engine, server_name, start_line, result);
}

jboolean Java_com_brakken_twl_logon_TWLConnect_shutdownEngine(JNIEnv* env, jobject /*self*/,
                                                              jstring connection_string) {
    return qv::run_native(*env, qv::shutdown_engine, connection_string);
}

jboolean Java_com_brakken_twl_logon_TWLConnect_stopDatabase(JNIEnv* env, jobject /*self*/, jstring connection_string) {
    return qv::run_native(*env, qv::stop_database, connection_string);
}

}  // extern "C"
