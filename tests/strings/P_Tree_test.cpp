// The AVL index: its invariants under long seeded random runs (checked against std::multiset),
// cursor positions after lookups and removals, and the shapes the rotations must produce.
#include "strings/P_Tree.h"
#include "strings/setOfString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An item that counts how many of its kind are alive, so that ownership can be checked.
class Item : public genericSet {
 public:
  // The counter belongs to the test and must outlive the item, because the destructor writes to
  // it.
  Item(int v, int* alive) : value(v), aliveCount(alive) { ++*aliveCount; }
  ~Item() override { --*aliveCount; }
  int value;

 private:
  int* aliveCount;
};

// The cast is unchecked; it holds because these tests put nothing but Item objects into their
// trees.
int valueOf(const P_Node* node) { return static_cast<const Item*>(node->item)->value; }

// Orders items by value. Inheriting the constructors lets a test pass the flag that says whether
// the tree owns its items.
class IntTree : public P_Avl {
 public:
  using P_Avl::P_Avl;
  std::int32_t compare(const genericSet* a, const genericSet* b) override {
    int x = static_cast<const Item*>(a)->value;
    int y = static_cast<const Item*>(b)->value;
    // Comparing instead of subtracting gives the right sign for any two ints, where x - y could
    // overflow.
    return x < y ? -1 : (x > y ? 1 : 0);
  }
};

// The run-time generator of the saver: state * 214013 + 2531011, bits 16 to 30.
class Random {
 public:
  explicit Random(std::uint32_t seed) : state(seed) {}
  int next() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  }
  // Joins two 15-bit draws into a number up to 32767 * 32768 + 32767 = 2^30 - 1, which fits an
  // int. One draw ends at 32767 and could not cover a range of 1000000. n must be positive.
  int below(int n) { return (next() * 32768 + next()) % n; }

 private:
  std::uint32_t state;
};

// Walks the subtree, appending its nodes in order; returns its height or -1 after a fault.
int walk(const P_Node* node, const P_Node* parent, std::vector<const P_Node*>& inOrder, std::string& fault) {
  // An empty subtree has height 0, which leaves -1 free to report a fault.
  if (!node) return 0;
  std::ostringstream where;
  where << "node " << valueOf(node) << ": ";
  // The caller passes the node it came from, and null for the root, so a link that a rotation
  // forgot to update shows up here.
  if (node->parent != parent) {
    fault = where.str() + "wrong parent link";
    return -1;
  }
  int left = walk(node->left, node, inOrder, fault);
  if (left < 0) return -1;
  // Adding the node between its two subtrees is what makes the list sorted when the tree is.
  inOrder.push_back(node);
  int right = walk(node->right, node, inOrder, fault);
  if (right < 0) return -1;
  // The balance is the right height minus the left one, checked against heights measured here:
  // left 1 and right 2 require +1. Nothing the tree stores is taken on trust.
  if (node->balance != right - left || node->balance < -1 || node->balance > 1) {
    where << "balance " << node->balance << ", heights " << left << " and " << right;
    fault = where.str();
    return -1;
  }
  return 1 + (left > right ? left : right);
}

// Every invariant of the tree between operations, and its items against the model.
testing::AssertionResult holdsInvariants(const P_Tree& tree, const std::multiset<int>& model,
                                         std::vector<const P_Node*>* nodesOut = nullptr) {
  std::vector<const P_Node*> nodes;
  std::string fault;
  if (walk(tree.root, nullptr, nodes, fault) < 0) return testing::AssertionFailure() << fault;
  if (tree.nodeCount != static_cast<std::int32_t>(nodes.size()))
    return testing::AssertionFailure() << "nodeCount " << tree.nodeCount << ", nodes " << nodes.size();
  std::vector<int> values;
  for (const P_Node* n : nodes) values.push_back(valueOf(n));
  // The multiset iterates in sorted order with its duplicates, so one comparison finds lost, extra
  // and misplaced items.
  if (values != std::vector<int>(model.begin(), model.end()))
    return testing::AssertionFailure() << "the items differ from the model or are out of order";
  if ((tree.current == nullptr) != (tree.root == nullptr))
    return testing::AssertionFailure() << "the cursor is null exactly when the tree is empty";
  // The cursor is compared by address with the nodes just walked and is not dereferenced, so a
  // cursor left on a freed node is reported without reading it.
  if (tree.current) {
    bool inTree = false;
    for (const P_Node* n : nodes) inTree = inTree || n == tree.current;
    if (!inTree) return testing::AssertionFailure() << "the cursor is not a node of the tree";
  }
  // Filled on success only; after a failure the caller's list keeps its old contents.
  if (nodesOut) *nodesOut = nodes;
  return testing::AssertionSuccess();
}

// Applies the same changes to a tree and to its model. Declare it before the tree: locals are
// destroyed in reverse order, and an owning tree still counts alive down in its destructor.
struct Fixture {
  int alive = 0;
  std::multiset<int> model;
  void insert(P_Tree& tree, int value) {
    tree.insert(new Item(value, &alive));
    model.insert(value);
  }
  // The key counts on its own scratch variable, so a lookup leaves alive untouched. A lookup also
  // moves the tree's cursor, whether it finds the value or not.
  bool find(P_Tree& tree, int value) {
    int scratch = 0;
    Item key(value, &scratch);
    return tree.find(tree.root, &key);
  }
};

// Gives -1 for an empty tree, which cannot be mistaken for an item because the tests that use it
// insert no negative values.
int cursorValue(const P_Tree& tree) { return tree.current ? valueOf(tree.current) : -1; }

struct RandomRun {
  std::uint32_t seed;
  int valueRange;  // small ranges give many equal items
  int steps;
};

// GoogleTest finds this function by its name and argument type and uses it to describe the
// parameter when a run fails.
void PrintTo(const RandomRun& run, std::ostream* os) {
  *os << "seed " << run.seed << ", values below " << run.valueRange << ", " << run.steps << " steps";
}

class AvlRandomRun : public testing::TestWithParam<RandomRun> {};

TEST_P(AvlRandomRun, KeepsEveryInvariantAfterEveryStep) {
  const RandomRun run = GetParam();
  Random random(run.seed);
  Fixture f;
  {
    // The inner block ends the tree's life before the last check of alive, so that check sees what
    // the destructor did.
    IntTree tree;
    for (int step = 0; step < run.steps; ++step) {
      SCOPED_TRACE(testing::Message() << "step " << step);
      // Growing for the first half of the run, shrinking for the second.
      int insertPercent = step < run.steps / 2 ? 65 : 35;
      int value = random.below(run.valueRange);
      // An empty model forces an insert, so the removal below has a cursor to work on.
      if (random.below(100) < insertPercent || f.model.empty()) {
        P_Node* cursorBefore = tree.current;
        f.insert(tree, value);
        // The first insert into an empty tree has to set the cursor, so the comparison is made
        // only when there was one before.
        if (cursorBefore) {
          ASSERT_EQ(cursorBefore, tree.current) << "insert moved the cursor";
        }
        ASSERT_TRUE(holdsInvariants(tree, f.model));
        continue;
      }

      // Put the cursor somewhere: a lookup, an end and a few steps, or where it already is.
      switch (random.below(3)) {
        case 0: {
          bool found = f.find(tree, value);
          ASSERT_EQ(f.model.count(value) > 0, found);
          auto below = f.model.lower_bound(value);
          // After a miss lower_bound is the first greater item, so the one before it is expected;
          // with nothing smaller, the smallest item is. With 10, 20 and 30 stored, 25 expects 20
          // and 5 expects 10.
          int expected = found ? value : (below == f.model.begin() ? *f.model.begin() : *std::prev(below));
          ASSERT_EQ(expected, cursorValue(tree));
          break;
        }
        case 1: {
          bool fromStart = random.below(2) == 0;
          ASSERT_TRUE(fromStart ? tree.moveFirst() : tree.moveLast());
          // Up to seven steps may run into the end of a small tree, where the cursor simply stays.
          for (int k = random.below(8); k > 0; --k) fromStart ? tree.moveNext() : tree.movePrev();
          break;
        }
        default:
          break;
      }

      std::vector<const P_Node*> nodes;
      ASSERT_TRUE(holdsInvariants(tree, f.model, &nodes));
      size_t at = 0;
      while (nodes[at] != tree.current) ++at;
      // The successor is expected, else the predecessor, else null for the last item. It is
      // compared by address after the removal, so removeCurrent has to relink nodes; copying the
      // successor's item into the removed node and freeing the successor would fail.
      const P_Node* expectedCursor = at + 1 < nodes.size() ? nodes[at + 1] : (at > 0 ? nodes[at - 1] : nullptr);
      genericSet* expectedItem = tree.current->item;

      genericSet* removed = tree.removeCurrent();
      ASSERT_EQ(expectedItem, removed) << "removeCurrent must remove the cursor's own node";
      // Erasing through an iterator takes out one copy; erasing by value would drop all equal
      // items from the model while the tree lost one.
      f.model.erase(f.model.find(static_cast<Item*>(removed)->value));
      // A removed item belongs to the caller, even when the tree owns the items it holds.
      delete removed;
      ASSERT_EQ(expectedCursor, tree.current);
      ASSERT_TRUE(holdsInvariants(tree, f.model));
    }
    EXPECT_EQ(static_cast<int>(f.model.size()), f.alive);
  }
  EXPECT_EQ(0, f.alive) << "the destructor frees the items of a tree that owns them";
}

INSTANTIATE_TEST_SUITE_P(Seeded, AvlRandomRun,
                         testing::Values(RandomRun{1, 1000000, 6000}, RandomRun{2, 1000000, 6000},
                                         RandomRun{3, 200, 6000}, RandomRun{4, 20, 4000},
                                         RandomRun{5, 3, 3000}, RandomRun{0xC0FFEE, 5000, 12000}),
                         [](const testing::TestParamInfo<RandomRun>& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // parameters are joined with underscores.
                           return "seed" + std::to_string(info.param.seed) + "_values" +
                                  std::to_string(info.param.valueRange) + "_steps" + std::to_string(info.param.steps);
                         });

TEST(AvlTree, OneToSevenInEitherOrderGivesThePerfectTree) {
  for (bool ascending : {true, false}) {
    SCOPED_TRACE(ascending ? "ascending" : "descending");
    Fixture f;
    IntTree tree;
    // Ascending order makes the tree lean right all the time and descending order left, so the two
    // passes exercise rotations in opposite directions.
    for (int i = 1; i <= 7; ++i) f.insert(tree, ascending ? i : 8 - i);
    ASSERT_TRUE(holdsInvariants(tree, f.model));
    const P_Node* r = tree.root;
    ASSERT_EQ(4, valueOf(r));
    ASSERT_TRUE(r->left && r->right);
    EXPECT_EQ(2, valueOf(r->left));
    EXPECT_EQ(6, valueOf(r->right));
    for (const P_Node* n : {r->left, r->right}) {
      ASSERT_TRUE(n->left && n->right);
      // In the perfect tree 2 has the children 1 and 3, and 6 has 5 and 7.
      EXPECT_EQ(valueOf(n) - 1, valueOf(n->left));
      EXPECT_EQ(valueOf(n) + 1, valueOf(n->right));
      EXPECT_FALSE(n->left->left || n->left->right || n->right->left || n->right->right);
    }
    EXPECT_EQ(ascending ? 1 : 7, cursorValue(tree)) << "the cursor stays on the first item inserted";
  }
}

TEST(AvlTree, AMissLeavesTheCursorOnTheGreatestItemBeforeTheKey) {
  struct Case {
    int key;
    bool found;
    int cursor;
  };
  const Case cases[] = {{25, false, 20}, {5, false, 10}, {55, false, 50}, {30, true, 30},
                        {10, true, 10},  {50, true, 50}, {45, false, 40}, {11, false, 10}};
  Fixture f;
  IntTree tree;
  for (int v : {10, 20, 30, 40, 50}) f.insert(tree, v);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "find " << c.key);
    // Starting from 50 shows that the lookup itself places the cursor and does not leave it where
    // the previous case ended.
    tree.moveLast();
    EXPECT_EQ(c.found, f.find(tree, c.key));
    EXPECT_EQ(c.cursor, cursorValue(tree));
  }
}

TEST(AvlTree, RemovingTheCursorMovesItToTheNextItemOrElseThePrevious) {
  struct Case {
    int cursor;
    int after;
  };
  // 30 and 40 have a next item and 10 is the first, so these move forward; 50 is the last and
  // falls back to 40.
  for (const Case& c : {Case{30, 40}, Case{50, 40}, Case{10, 20}, Case{40, 50}}) {
    SCOPED_TRACE(testing::Message() << "remove " << c.cursor);
    Fixture f;
    IntTree tree;
    for (int v : {10, 20, 30, 40, 50}) f.insert(tree, v);
    ASSERT_TRUE(f.find(tree, c.cursor));
    genericSet* removed = tree.removeCurrent();
    ASSERT_NE(nullptr, removed);
    EXPECT_EQ(c.cursor, static_cast<Item*>(removed)->value);
    delete removed;
    f.model.erase(c.cursor);
    EXPECT_EQ(c.after, cursorValue(tree));
    EXPECT_TRUE(holdsInvariants(tree, f.model));
  }
}

TEST(AvlTree, RemovingTheOnlyItemEmptiesTheTree) {
  Fixture f;
  IntTree tree;
  f.insert(tree, 7);
  genericSet* removed = tree.removeCurrent();
  ASSERT_NE(nullptr, removed);
  delete removed;
  EXPECT_EQ(nullptr, tree.root);
  EXPECT_EQ(nullptr, tree.current);
  EXPECT_EQ(0, tree.nodeCount);
  // The emptied tree must behave like a new one: moves report failure and a second removal gives
  // null.
  EXPECT_FALSE(tree.moveFirst());
  EXPECT_FALSE(tree.moveLast());
  EXPECT_EQ(nullptr, tree.removeCurrent());
}

TEST(AvlTree, AnEmptyTreeAnswersFalseAndNull) {
  Fixture f;
  IntTree tree;
  EXPECT_FALSE(f.find(tree, 1));
  EXPECT_FALSE(tree.moveFirst());
  EXPECT_FALSE(tree.moveLast());
  EXPECT_FALSE(tree.moveNext());
  EXPECT_FALSE(tree.movePrev());
  EXPECT_EQ(nullptr, tree.currentItem());
  EXPECT_EQ(nullptr, tree.removeCurrent());
  // A null subtree is accepted and leaves the cursor as it is.
  tree.moveToMin(nullptr);
  tree.moveToMax(nullptr);
  EXPECT_EQ(nullptr, tree.current);
  EXPECT_EQ(0, tree.nodeCount);
}

TEST(AvlTree, StepsStopAtBothEndsWithoutMovingTheCursor) {
  Fixture f;
  IntTree tree;
  for (int v : {3, 1, 2}) f.insert(tree, v);
  ASSERT_TRUE(tree.moveLast());
  EXPECT_FALSE(tree.moveNext());
  EXPECT_EQ(3, cursorValue(tree));
  ASSERT_TRUE(tree.moveFirst());
  EXPECT_FALSE(tree.movePrev());
  EXPECT_EQ(1, cursorValue(tree));
  std::vector<int> walked;
  // The refused movePrev left the cursor on 1, so that value is recorded before the first step; a
  // plain while loop would miss it.
  do walked.push_back(cursorValue(tree));
  while (tree.moveNext());
  EXPECT_EQ((std::vector<int>{1, 2, 3}), walked);
}

TEST(AvlTree, RemovingNodesWithTwoEquallyHighSubtreesKeepsTheBalances) {
  // In the perfect tree of 1..7 the root and both of its children have equal subtrees.
  for (int victim : {4, 2, 6}) {
    SCOPED_TRACE(testing::Message() << "remove " << victim);
    Fixture f;
    IntTree tree;
    for (int i = 1; i <= 7; ++i) f.insert(tree, i);
    ASSERT_TRUE(f.find(tree, victim));
    delete tree.removeCurrent();
    f.model.erase(victim);
    EXPECT_TRUE(holdsInvariants(tree, f.model));
    // None of the victims is the greatest item, so the cursor goes to the next number, such as
    // from 4 to 5.
    EXPECT_EQ(victim + 1, cursorValue(tree));
  }
  // Emptying it again through the root each time.
  Fixture f;
  IntTree tree;
  // Ascending inserts of 31 = 2^5 - 1 items give a perfect tree of five levels, so the removals
  // start from a root with two equally high subtrees.
  for (int i = 1; i <= 31; ++i) f.insert(tree, i);
  while (tree.root) {
    tree.current = tree.root;
    // Read before the removal, because the item is deleted in the next statement.
    int value = valueOf(tree.root);
    delete tree.removeCurrent();
    f.model.erase(value);
    ASSERT_TRUE(holdsInvariants(tree, f.model));
  }
}

TEST(AvlTree, ClearFreesTheItemsOnlyWhenTheTreeOwnsThem) {
  for (bool owns : {true, false}) {
    SCOPED_TRACE(owns ? "owns its items" : "does not own its items");
    int alive = 0;
    std::vector<Item*> items;
    {
      IntTree tree(owns);
      for (int i = 0; i < 50; ++i) {
        // 37 and 50 share no factor, so i * 37 % 50 gives every value from 0 to 49 once, in mixed
        // order: 0, 37, 24, 11 and so on.
        items.push_back(new Item(i * 37 % 50, &alive));
        tree.insert(items.back());
      }
      tree.clear();
      EXPECT_EQ(nullptr, tree.root);
      EXPECT_EQ(nullptr, tree.current);
      EXPECT_EQ(0, tree.nodeCount);
      EXPECT_EQ(owns ? 0 : 50, alive);
      // The destructor disposes of what is left in the same way.
      Item* last = new Item(1, &alive);
      tree.insert(last);
      // A tree that does not own its items leaves this one alive too, so the test keeps it for its
      // own clean-up; that makes 51.
      if (!owns) items.push_back(last);
    }
    EXPECT_EQ(owns ? 0 : 51, alive);
    if (!owns) {
      // Reading the values after the tree is gone shows that neither clear nor the destructor
      // touched the items.
      for (int i = 0; i < 50; ++i) EXPECT_EQ(i * 37 % 50, items[i]->value);  // still usable
      for (Item* item : items) delete item;
      EXPECT_EQ(0, alive);
    }
  }
}

TEST(AvlTree, AnEqualItemGetsASecondNodeOnTheSideOppositeTheLean) {
  int alive = 0;
  {
    // A balanced node: the equal item goes right.
    IntTree tree;
    Item* five = new Item(5, &alive);
    tree.insert(five);
    Item* again = new Item(5, &alive);
    tree.insert(again);
    EXPECT_EQ(2, tree.nodeCount);
    ASSERT_NE(nullptr, tree.root->right);
    EXPECT_EQ(again, tree.root->right->item);
  }
  {
    // A node leaning right: the equal item goes left.
    IntTree tree;
    tree.insert(new Item(5, &alive));
    tree.insert(new Item(7, &alive));
    // The 7 went right, so the root leans right by one. Putting the equal 5 on the left brings the
    // balance to 0 without adding height, so no rotation is needed.
    ASSERT_EQ(1, tree.root->balance);
    Item* again = new Item(5, &alive);
    tree.insert(again);
    ASSERT_NE(nullptr, tree.root->left);
    EXPECT_EQ(again, tree.root->left->item);
    EXPECT_EQ(0, tree.root->balance);
  }
  // Both trees own their items and ended with their blocks, so duplicates must have been freed as
  // well.
  EXPECT_EQ(0, alive);
}

TEST(AvlTree, RemovingOneOfSeveralEqualItemsRemovesTheCursorsOwn) {
  Fixture f;
  IntTree tree;
  for (int i = 0; i < 9; ++i) f.insert(tree, 4);
  std::vector<const P_Node*> nodes;
  ASSERT_TRUE(holdsInvariants(tree, f.model, &nodes));
  // The list is read again after each removal, so the picks are 0 of 9, 3 of 8 and 6 of 7: the
  // first, an inner and the last node.
  for (size_t pick = 0; pick < nodes.size(); pick += 3) {
    tree.current = const_cast<P_Node*>(nodes[pick]);
    genericSet* expected = nodes[pick]->item;
    // At pick 6 of 7 there is no next node, so the one before it is expected. pick - 1 cannot go
    // below zero here, because at pick 0 there are nine nodes.
    const P_Node* next = pick + 1 < nodes.size() ? nodes[pick + 1] : nodes[pick - 1];
    genericSet* removed = tree.removeCurrent();
    EXPECT_EQ(expected, removed);
    EXPECT_EQ(next, tree.current);
    delete removed;
    f.model.erase(f.model.find(4));
    // Refreshing the list drops the pointer to the node just removed, which must not be used
    // again.
    ASSERT_TRUE(holdsInvariants(tree, f.model, &nodes));
  }
}

TEST(AvlTree, ReplaceInParentRefusesTheRoot) {
  Fixture f;
  IntTree tree;
  for (int v : {2, 1, 3}) f.insert(tree, v);
  P_Node* left = tree.root->left;
  // The root has no parent whose link could be changed, so the call reports false.
  EXPECT_FALSE(tree.replaceInParent(nullptr, tree.root));
  EXPECT_TRUE(tree.replaceInParent(left, left));  // points the parent at the same node again
  EXPECT_EQ(left, tree.root->left);
}

}  // namespace
