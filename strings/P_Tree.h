// The ordered index of the string table: a binary tree with parent links and a cursor (P_Tree)
// and its height-balanced form (P_Avl). Items are opaque; a derived class orders and frees them.
#pragma once

#include <cstdint>

class genericSet;  // defined in setOfString.h: the base of every stored item

struct P_Node {
  P_Node* parent = nullptr;
  P_Node* left = nullptr;
  P_Node* right = nullptr;
  genericSet* item = nullptr;
  std::int32_t balance = 0;  // height of the right subtree minus height of the left one
};

// The fields are read by the table and by tests; only the tree itself changes them.
class P_Tree {
 public:
  explicit P_Tree(bool owns = true) : ownsItems(owns) {}
  virtual ~P_Tree();
  P_Tree(const P_Tree&) = delete;
  P_Tree& operator=(const P_Tree&) = delete;

  // Adds a node for item; always true. Out of memory throws and leaves the tree unchanged.
  virtual bool insert(genericSet* item) = 0;
  // Unlinks and frees the cursor's node and hands its item to the caller (freeItem is not
  // called); the cursor moves to the next item, or the previous one after the last. Null when
  // the tree is empty.
  virtual genericSet* removeCurrent() = 0;
  // Negative when a orders before b, 0 when equal, positive when after.
  virtual std::int32_t compare(const genericSet* a, const genericSet* b) = 0;
  // Destroys the node's item through its virtual destructor.
  virtual void freeItem(P_Node* node);

  // Searches from start (normally root) for an item equal to key. On a miss the cursor is left
  // on the greatest item before key, or on the smallest item when none is before it.
  bool find(P_Node* start, const genericSet* key);
  genericSet* currentItem() const { return current ? current->item : nullptr; }
  bool moveFirst();
  bool moveLast();
  // At the last (first) item these return false and leave the cursor where it is.
  bool moveNext();
  bool movePrev();
  void moveToMin(P_Node* node);
  void moveToMax(P_Node* node);
  // Frees every node, handing each to freeItem first when ownsItems is set.
  void clear();
  // Points node's parent at child instead of node; false when node is the root.
  bool replaceInParent(P_Node* child, P_Node* node);

  P_Node* root = nullptr;
  P_Node* current = nullptr;  // null exactly when the tree is empty
  bool ownsItems;
  std::int32_t nodeCount = 0;

 private:
  void freeSubtree(P_Node* node);
};

class P_Avl : public P_Tree {
 public:
  explicit P_Avl(bool owns = true) : P_Tree(owns) {}

  bool insert(genericSet* item) override;
  genericSet* removeCurrent() override;

  // During one insertion or removal: whether the subtree just handled changed its height.
  std::int32_t heightChanged = 0;

 protected:
  P_Node* insertAt(P_Node* n, P_Node* sub);
  // Each rotation puts the new subtree root in p's place (parent and the parent's link
  // included) and returns it.
  P_Node* rotateRight(P_Node* p);
  P_Node* rotateLeft(P_Node* p);
  P_Node* rotateLeftRight(P_Node* p);
  P_Node* rotateRightLeft(P_Node* p);
  static void settleBalances(P_Node* b, P_Node* x, P_Node* y);
  // link is the field (root or a child link) that holds the subtree searched for target.
  P_Node* removeAt(P_Node** link, P_Node* target);
  P_Node* detachMin(P_Node* n, bool& shrunk);
  P_Node* detachMax(P_Node* n, bool& shrunk);
};
