// Intrusive circular lists: linking and unlinking take constant time and allocate nothing. They carry no lock.
#pragma once

#include <cstddef>
#include <iterator>

namespace qv {

// The base of whatever sits in a list. A node is in at most one list, and leaves it when it is destroyed.
class ListNode {
public:
    constexpr ListNode() = default;
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;
    ~ListNode() { unlink(); }

    [[nodiscard]] bool linked() const { return next_ != this; }

    // Harmless on a node that is in no list.
    void unlink() {
        previous_->next_ = next_;
        next_->previous_ = previous_;
        next_ = previous_ = this;
    }

private:
    template <class T>
    friend class NodeList;
    template <class T>
    friend class NodeListIterator;

    void link_before(ListNode& successor) {
        unlink();
        next_ = &successor;
        previous_ = successor.previous_;
        previous_->next_ = this;
        successor.previous_ = this;
    }

    ListNode* next_ = this;
    ListNode* previous_ = this;
};

// Reads one node ahead, so the current node may be unlinked or deleted during a walk; its successor may not.
template <class T>
class NodeListIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = T*;
    using reference = T&;

    NodeListIterator() = default;
    explicit NodeListIterator(ListNode* node) : current_{node}, next_{node->next_} {}

    T& operator*() const { return static_cast<T&>(*current_); }
    T* operator->() const { return &**this; }
    NodeListIterator& operator++() { return *this = NodeListIterator{next_}; }
    NodeListIterator operator++(int) {
        const NodeListIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const NodeListIterator& other) const { return current_ == other.current_; }

private:
    ListNode* current_ = nullptr;
    ListNode* next_ = nullptr;
};

// A list of T, which derives from ListNode. It does not own its nodes. Adding a node takes it out of any other list.
template <class T>
class NodeList {
public:
    using iterator = NodeListIterator<T>;

    [[nodiscard]] bool empty() const { return !head_.linked(); }
    [[nodiscard]] iterator begin() const { return iterator{head_.next_}; }
    [[nodiscard]] iterator end() const { return iterator{head_.next_->previous_}; }

    // Null when there is no such node.
    [[nodiscard]] T* first() const { return element(head_.next_); }
    [[nodiscard]] T* last() const { return element(head_.previous_); }
    [[nodiscard]] T* after(const ListNode& node) const { return element(node.next_); }

    void append(T& node) { node.link_before(head_); }
    void prepend(T& node) {
        node.unlink();
        node.link_before(*head_.next_);
    }
    static void insert_before(T& successor, T& node) { node.link_before(successor); }

private:
    T* element(ListNode* node) const { return node == &head_ ? nullptr : static_cast<T*>(node); }

    ListNode head_;
};

// Null when the list is empty.
template <class T>
T* node_list_pop_front(NodeList<T>& list) {
    T* node = list.first();
    if (node != nullptr) node->unlink();
    return node;
}

// Keeps the list ordered by `goes_before`(node, other); equal nodes stay in their order of arrival.
template <class T, class Order>
void node_list_insert_sorted(NodeList<T>& list, T& node, Order goes_before) {
    for (T& other : list) {
        if (goes_before(node, other)) return list.insert_before(other, node);
    }
    list.append(node);
}

template <class T>
void node_list_delete_all(NodeList<T>& list) {
    while (T* node = node_list_pop_front(list)) delete node;
}

// A list whose nodes were made with `new` and are deleted with it.
template <class T>
class OwningNodeList : public NodeList<T> {
public:
    ~OwningNodeList() { node_list_delete_all(*this); }
};

}  // namespace qv
