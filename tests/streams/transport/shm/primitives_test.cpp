// The shared records that a server can write, read as this process reads them. The server's side is played by this
// process, which can duplicate its own handles as a server's.
#include <windows.h>

#include <thread>

#include <gmock/gmock.h>

#include "streams/transport/shm/names.h"
#include "streams/transport/shm/proc_table.h"
#include "streams/transport/shm/process_access.h"
#include "streams/transport/shm/registration.h"
#include "streams/utils/request_queue.h"
#include "streams/utils/ring.h"
#include "support/environment.h"
#include "support/wire/shared_memory.h"
#include "utils/checked.h"

namespace qv::test {
namespace {

using testing::ElementsAre;

struct RingArea {
    ShmRingHead head;
    ShmRingEntry slots[8];
};

ShmRingEntry entry(uint32_t number) {
    return {.buffer = {.section_handle = number, .offset = number},
            .sender = {.process_id = number, .instance = number}};
}

TEST(ShmRing, HoldsOneEntryLessThanItsSlotsAndSaysWhenToWakeThePeer) {
    RingArea area{};
    c_strm_shm_ring ring{area.head, std::span{area.slots, 5}};
    ring.init();
    EXPECT_EQ(area.head.capacity, 5U);

    std::vector<ring_result> writes;
    for (uint32_t number = 1; number <= 5; ++number) writes.push_back(ring.write(entry(number)));
    EXPECT_THAT(writes, ElementsAre(ring_result::was_empty, ring_result::ok, ring_result::ok, ring_result::ok,
                                    ring_result::full));
    EXPECT_TRUE(ring.is_full());
    EXPECT_EQ(area.head.write_index, 4U);

    ShmRingEntry read;
    EXPECT_EQ(ring.read(read), ring_result::was_full);
    EXPECT_EQ(read.sender.instance, 1U);
    EXPECT_EQ(ring.write(entry(6)), ring_result::ok);
    EXPECT_EQ(area.head.write_index, 0U) << "the index wraps";
    for (const uint32_t expected : {2, 3, 4, 6}) {
        EXPECT_NE(ring.read(read), ring_result::empty);
        EXPECT_EQ(read.buffer.section_handle, expected);
    }
    EXPECT_EQ(ring.read(read), ring_result::empty);
    EXPECT_EQ(area.head.read_index, 0U);
}

TEST(ShmRing, IndicesThatThePeerSpoiledTouchNoSlot) {
    RingArea area{};
    c_strm_shm_ring ring{area.head, std::span{area.slots, 5}};
    ring.init();
    area.head.capacity = 8;  // the peer's word does not count
    for (const auto& [read_index, write_index] : {std::pair{0U, 5U}, {5U, 0U}, {UINT32_MAX, 2U}}) {
        area.head.read_index = read_index;
        area.head.write_index = write_index;
        ShmRingEntry read = entry(9);
        EXPECT_EQ(ring.read(read), ring_result::broken);
        EXPECT_EQ(ring.write(entry(7)), ring_result::broken);
        EXPECT_EQ(read.buffer.section_handle, 9U);
        EXPECT_EQ(area.head.read_index, read_index);
        EXPECT_EQ(area.head.write_index, write_index);
    }
    for (const ShmRingEntry& slot : area.slots) EXPECT_EQ(slot.buffer.section_handle, 0U);
}

TEST(ShmNames, LongServerNamesTakeTheShortPrefixes) {
    const std::string forty(40, 'a');
    EXPECT_EQ(shm_object_name(forty, shm_object::port_mapping), "Tarnel_SharedMemPort_" + forty);
    EXPECT_EQ(shm_object_name(forty, shm_object::port_mutex), "Tarnel_SharedMemPortMutex_" + forty);
    EXPECT_EQ(shm_object_name(forty, shm_object::registration), "Tarnel_SharedMemReg_" + forty);
    EXPECT_EQ(shm_object_name(forty + "B", shm_object::port_mapping), "TW_E" + forty + "B");
    EXPECT_EQ(shm_object_name(forty + "B", shm_object::port_mutex), "TW_M" + forty + "B");
    EXPECT_EQ(shm_object_name(forty + "B", shm_object::registration), "TW_R" + forty + "B");
}

TEST(ShmSections, ANameThatIsTakenGivesNoSectionAndKeepsNoHandle) {
    const std::string name = unique_name("section");
    const UniqueHandle first = c_strm_shm_mem::Create(name.c_str(), 64);
    ASSERT_TRUE(first);
    const int64_t handles = qv_checked_state.live_handles;
    EXPECT_FALSE(c_strm_shm_mem::Create(name.c_str(), 64));
    EXPECT_EQ(qv_checked_state.live_handles, handles);
}

// Everything that a server can publish as its default.
class ShmDefaultServerAlone : public testing::Test {
protected:
    static constexpr const char* mutex_name = "Tarnel_Default_MUTEX";
    static constexpr const char* section_name = "Tarnel_Default";

    // Whether a thread other than this one can take the mutex at once.
    static bool free_for_others(const Handle& mutex) {
        bool taken = false;
        std::thread{[&] {
            taken = WaitForSingleObject(mutex.get(), 0) == WAIT_OBJECT_0;
            if (taken) ReleaseMutex(mutex.get());
        }}.join();
        return taken;
    }

    static Section name_section(std::string_view content) {
        const Section section = Section::create(content.size(), section_name);
        std::ranges::copy(content, section.data());
        return section;
    }
};

TEST_F(ShmDefaultServerAlone, IsReadUnderItsMutex) {
    EXPECT_EQ(strm_get_default_shm_server(), std::nullopt) << "no mutex";

    const Handle mutex = owned(CreateMutexA(nullptr, FALSE, mutex_name));
    EXPECT_EQ(strm_get_default_shm_server(), std::nullopt) << "no section";
    EXPECT_TRUE(free_for_others(mutex));

    const Section empty = name_section(std::string(1, '\0'));
    EXPECT_EQ(strm_get_default_shm_server(), "");
}

TEST_F(ShmDefaultServerAlone, ANameThatFillsItsSectionIsNone) {
    const Handle mutex = owned(CreateMutexA(nullptr, FALSE, mutex_name));
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const Section unended = name_section(std::string(system.dwPageSize, 'a'));
    EXPECT_EQ(strm_get_default_shm_server(), std::nullopt);

    std::ranges::copy(std::string_view{"srv\0", 4}, unended.data());
    EXPECT_EQ(strm_get_default_shm_server(), "srv");
}

TEST_F(ShmDefaultServerAlone, AnAbandonedMutexGivesNoneAndIsFreedForOthers) {
    const Section named = name_section(std::string_view{"srv\0", 4});
    Handle mutex;
    std::thread{[&] { mutex = owned(CreateMutexA(nullptr, TRUE, mutex_name)); }}.join();
    EXPECT_EQ(strm_get_default_shm_server(), std::nullopt);
    EXPECT_TRUE(free_for_others(mutex));
    EXPECT_EQ(strm_get_default_shm_server(), "srv");
}

// The queue of a server in this process.
class ShmRequestQueue : public testing::Test {
protected:
    std::optional<c_strm_shm_request_queue> open() {
        return c_strm_shm_request_queue::open(self, number_of(server.queue.handle()));
    }

    bool lock_and_post(const c_strm_shm_request_queue& queue, uint32_t section) {
        EXPECT_EQ(queue.lock(0), wait_result::signalled);
        return queue.post({.process_id = 11, .instance = 12}, section);
    }

    [[nodiscard]] uint16_t field(size_t offset) const { return server.queue.at<uint16_t>(offset); }

    const OtherProcess self{GetCurrentProcessId()};
    const SharedMemoryPort server{unique_name("queue")};
};

TEST_F(ShmRequestQueue, APostIntoAnEmptyQueueStartsItAndTheNextIndexWraps) {
    const std::optional queue = open();
    ASSERT_TRUE(queue);
    server.queue.at<uint16_t>(queue_field::capacity) = 2;
    server.queue.at<uint16_t>(queue_field::next) = 1;

    EXPECT_TRUE(lock_and_post(*queue, 99));
    EXPECT_EQ(field(queue_field::first), 1);
    EXPECT_EQ(field(queue_field::last), 1);
    EXPECT_EQ(field(queue_field::next), 0);
    EXPECT_EQ(server.queue.at(28 + 12 + 8), 99U);
    EXPECT_EQ(WaitForSingleObject(server.request_event.get(), 0), WAIT_OBJECT_0);

    EXPECT_TRUE(lock_and_post(*queue, 98));
    EXPECT_EQ(field(queue_field::first), 1) << "the queue was not empty";
    EXPECT_EQ(field(queue_field::last), 0);
}

TEST_F(ShmRequestQueue, IndicesThatLeadOutsideTheQueueAreRefusedAndTheMutexIsLetGo) {
    const std::optional queue = open();
    ASSERT_TRUE(queue);
    const std::pair<uint16_t, uint16_t> spoiled[] = {{0, 0}, {3, 3}, {400, 350}, {65535, 65534}};
    for (const auto& [capacity, next] : spoiled) {
        server.queue.at<uint16_t>(queue_field::capacity) = capacity;
        server.queue.at<uint16_t>(queue_field::next) = next;
        EXPECT_FALSE(lock_and_post(*queue, 99)) << capacity << " " << next;
        EXPECT_EQ(field(queue_field::next), next);
        std::thread{[&] {
            EXPECT_EQ(WaitForSingleObject(server.queue_mutex.get(), 0), WAIT_OBJECT_0);
            ReleaseMutex(server.queue_mutex.get());
        }}.join();
    }
}

// How often the access list of this process grants everyone what a server needs of it.
int grants_to_everyone() {
    std::vector<uint8_t> descriptor(4096);
    DWORD needed = 0;
    if (!GetKernelObjectSecurity(GetCurrentProcess(), DACL_SECURITY_INFORMATION, descriptor.data(),
                                 static_cast<DWORD>(descriptor.size()), &needed)) {
        return -1;
    }
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    ACL* list = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor.data(), &present, &list, &defaulted) || list == nullptr) return -1;
    SID everyone{SID_REVISION, 1, {SECURITY_WORLD_SID_AUTHORITY}, {SECURITY_WORLD_RID}};
    int grants = 0;
    for (DWORD index = 0; index < list->AceCount; ++index) {
        void* found = nullptr;
        if (!GetAce(list, index, &found)) return -1;
        const auto& entry = *static_cast<ACCESS_ALLOWED_ACE*>(found);
        constexpr DWORD needed_rights = SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_DUP_HANDLE;
        if (entry.Header.AceType == ACCESS_ALLOWED_ACE_TYPE && entry.Mask == needed_rights &&
            EqualSid(const_cast<DWORD*>(&entry.SidStart), &everyone)) {
            ++grants;
        }
    }
    return grants;
}

TEST(ShmProcessAccess, IsGrantedToEveryoneOnce) {
    ASSERT_TRUE(grant_access_to_own_process());
    EXPECT_EQ(grants_to_everyone(), 1);
    ASSERT_TRUE(grant_access_to_own_process());
    EXPECT_EQ(grants_to_everyone(), 1);
}

TEST(ShmRegistration, AFreedSlotIsTakenNext) {
    const std::unique_ptr registration = c_strm_shm_registration::create();
    ASSERT_TRUE(registration);
    std::vector<uint16_t> taken;
    for (int count = 0; count < 5; ++count) taken.push_back(registration->take_slot().value_or(999));
    EXPECT_THAT(taken, ElementsAre(0, 1, 2, 3, 4));
    EXPECT_TRUE(registration->free_slot(2));
    EXPECT_EQ(registration->take_slot(), 2);
    for (int count = 5; count < shm_slot_count; ++count) EXPECT_TRUE(registration->take_slot());
    EXPECT_EQ(registration->take_slot(), std::nullopt);
}

TEST(ShmPeerTable, AnEntryIsSharedWhileItsProcessRunsAndNewOnceItHasEnded) {
    c_strm_proc_table table;
    const c_strm_proc_key self{.process_id = GetCurrentProcessId(), .instance = 1};
    const c_strm_proc_table::Use first = table.find_or_add(self);
    const c_strm_proc_table::Use second = table.find_or_add(self);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_TRUE(first->is_alive());
    EXPECT_FALSE(table.find_or_add({.process_id = 0xFFFFFFF0, .instance = 1}));

    STARTUPINFOA startup{.cb = sizeof startup};
    PROCESS_INFORMATION ended{};
    char command[] = "cmd /c exit 0";
    ASSERT_TRUE(CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &ended));
    const Handle process = owned(ended.hProcess);
    CloseHandle(ended.hThread);
    WaitForSingleObject(ended.hProcess, INFINITE);

    const c_strm_proc_key key{.process_id = ended.dwProcessId, .instance = 2};
    const c_strm_proc_table::Use gone = table.find_or_add(key);
    ASSERT_TRUE(gone);
    EXPECT_FALSE(gone->is_alive());
    EXPECT_FALSE(gone->is_alive());
    const c_strm_proc_table::Use again = table.find_or_add(key);
    EXPECT_NE(again.get(), gone.get());

    for (const uint32_t unused : {3, 3 + 16, 3 + 32}) {
        EXPECT_TRUE(table.find_or_add({.process_id = GetCurrentProcessId(), .instance = unused}));
    }
    const int64_t handles = qv_checked_state.live_handles;
    table.reap();
    EXPECT_EQ(qv_checked_state.live_handles, handles - 3) << "the unused entries have gone";
    EXPECT_EQ(table.find_or_add(self).get(), first.get()) << "a live entry stays";
    EXPECT_EQ(gone->is_alive(), false) << "a dropped entry lasts while it is used";
}

}  // namespace
}  // namespace qv::test
