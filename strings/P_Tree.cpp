// AVL insertion and removal with parent links, and the cursor steps of the ordered index.
#include "P_Tree.h"

#include "setOfString.h"

namespace {

// Where target sits below node: -1 in the left subtree, +1 in the right one, 0 not below it.
// Decides the way down when target's item is equal to node's but is another node.
int sideOf(const P_Node* target, const P_Node* node) {
  // Climbs from target by the parent links; the child link through which it reaches node names the
  // side.
  for (const P_Node* n = target; n->parent; n = n->parent)
    if (n->parent == node) return n == node->left ? -1 : 1;
  return 0;
}

}  // namespace

P_Tree::~P_Tree() { clear(); }

void P_Tree::freeItem(P_Node* node) {
  delete node->item;
  node->item = nullptr;
}

// The cursor follows the search down. A hit leaves it on the first equal item met, which need not
// be the first in order. A miss from the root leaves it on the greatest smaller item, or on the
// smallest item when key precedes them all: with 10, 20 and 30 stored, 25 leaves it on 20 and 5 on
// 10. A null start does not move it.
bool P_Tree::find(P_Node* start, const genericSet* key) {
  if (!start) return false;
  P_Node* node = start;
  std::int32_t r = 0;
  do {
    current = node;
    r = compare(key, node->item);
    if (r == 0) return true;
    node = r < 0 ? node->left : node->right;
  } while (node);
  if (r < 0) movePrev();
  return false;
}

bool P_Tree::moveFirst() {
  current = root;
  if (!root) return false;
  moveToMin(root);
  return true;
}

bool P_Tree::moveLast() {
  current = root;
  if (!root) return false;
  moveToMax(root);
  return true;
}

bool P_Tree::moveNext() {
  if (!root) {
    current = nullptr;
    return false;
  }
  if (!current) return false;
  if (current->right) {
    moveToMin(current->right);
    return true;
  }
  // Without a right subtree the successor is the nearest ancestor reached from its left child. On
  // the last item there is none, and the cursor stays where it is.
  for (P_Node* n = current; n->parent; n = n->parent) {
    if (n == n->parent->left) {
      current = n->parent;
      return true;
    }
  }
  return false;
}

bool P_Tree::movePrev() {
  if (!root) {
    current = nullptr;
    return false;
  }
  if (!current) return false;
  if (current->left) {
    moveToMax(current->left);
    return true;
  }
  // The mirror climb: the predecessor is the nearest ancestor reached from its right child.
  for (P_Node* n = current; n->parent; n = n->parent) {
    if (n == n->parent->right) {
      current = n->parent;
      return true;
    }
  }
  return false;
}

void P_Tree::moveToMin(P_Node* node) {
  if (!node) return;
  while (node->left) node = node->left;
  current = node;
}

void P_Tree::moveToMax(P_Node* node) {
  if (!node) return;
  while (node->right) node = node->right;
  current = node;
}

void P_Tree::clear() {
  freeSubtree(root);
  root = current = nullptr;
  nodeCount = 0;
}

// Children go first, because their links are read from the node about to be deleted. Items go with
// their nodes only when ownsItems is set.
void P_Tree::freeSubtree(P_Node* node) {
  if (!node) return;
  freeSubtree(node->left);
  freeSubtree(node->right);
  if (ownsItems) freeItem(node);
  delete node;
}

// Changes the parent's link alone, not child's parent field. False means that node has no parent,
// so the caller has to take care of the root pointer.
bool P_Tree::replaceInParent(P_Node* child, P_Node* node) {
  P_Node* parent = node->parent;
  if (!parent) return false;
  if (parent->left == node)
    parent->left = child;
  else
    parent->right = child;
  return true;
}

// Stores the pointer itself, not a copy, and accepts equal items. A cursor that is already set
// stays on its node.
bool P_Avl::insert(genericSet* item) {
  P_Node* node = new P_Node;
  node->item = item;
  if (!root) {
    root = node;
  } else {
    heightChanged = 0;
    root = insertAt(node, root);
  }
  ++nodeCount;
  if (!current) current = root;
  return true;
}

// Returns the top node of the subtree, which the caller must store because a rotation can change
// it. On return heightChanged tells whether the subtree grew. A node's balance is the height of
// its right side minus that of its left.
P_Node* P_Avl::insertAt(P_Node* n, P_Node* sub) {
  std::int32_t r = compare(n->item, sub->item);
  // An equal item goes to the side that keeps the subtree balanced.
  bool goLeft = r < 0 || (r == 0 && sub->balance > 0);
  if (goLeft) {
    if (!sub->left) {
      sub->left = n;
      n->parent = sub;
      // Beside a right child the balance goes from 1 to 0 and the height stays; below a leaf it
      // goes from 0 to -1 and the subtree has grown.
      sub->balance -= 1;
      heightChanged = sub->balance != 0;
      return sub;
    }
    sub->left = insertAt(n, sub->left);
    if (!heightChanged) return sub;
    if (sub->balance >= 0) {
      sub->balance -= 1;
      heightChanged = sub->balance != 0;
      return sub;
    }
    // The left side was already taller and grew again. The rotation brings back the height from
    // before the insertion, so the ancestors keep their balances.
    heightChanged = 0;
    return sub->left->balance < 0 ? rotateRight(sub) : rotateLeftRight(sub);
  }
  if (!sub->right) {
    sub->right = n;
    n->parent = sub;
    sub->balance += 1;
    heightChanged = sub->balance != 0;
    return sub;
  }
  sub->right = insertAt(n, sub->right);
  if (!heightChanged) return sub;
  if (sub->balance <= 0) {
    sub->balance += 1;
    heightChanged = sub->balance != 0;
    return sub;
  }
  heightChanged = 0;
  return sub->right->balance > 0 ? rotateLeft(sub) : rotateRightLeft(sub);
}

P_Node* P_Avl::rotateRight(P_Node* p) {
  P_Node* a = p->left;
  a->parent = p->parent;
  // Must run while p->parent still names the old parent; further down it becomes a.
  replaceInParent(a, p);
  p->left = a->right;
  if (p->left) p->left->parent = p;
  a->right = p;
  p->parent = a;
  // The second rule serves removal, where a can be balanced and the height is kept.
  if (a->balance < 0) {
    a->balance = 0;
    p->balance = 0;
  } else {
    // The right subtree of a, as tall as its left one, now hangs below p: p leans left and a leans
    // right.
    p->balance = -1;
    a->balance = 1;
  }
  return a;
}

P_Node* P_Avl::rotateLeft(P_Node* p) {
  P_Node* a = p->right;
  a->parent = p->parent;
  replaceInParent(a, p);
  p->right = a->left;
  if (p->right) p->right->parent = p;
  a->left = p;
  p->parent = a;
  if (a->balance > 0) {
    a->balance = 0;
    p->balance = 0;
  } else {
    p->balance = 1;
    a->balance = -1;
  }
  return a;
}

// Lifts b above both a and p; a takes over b's left subtree and p its right one, which keeps the
// order. With p 30, a 10 and b 20, the result is 20 above 10 and 30.
P_Node* P_Avl::rotateLeftRight(P_Node* p) {
  P_Node* a = p->left;
  P_Node* b = a->right;
  b->parent = p->parent;
  replaceInParent(b, p);
  a->right = b->left;
  if (a->right) a->right->parent = a;
  b->left = a;
  a->parent = b;
  p->left = b->right;
  if (p->left) p->left->parent = p;
  b->right = p;
  p->parent = b;
  settleBalances(b, p, a);
  return b;
}

P_Node* P_Avl::rotateRightLeft(P_Node* p) {
  P_Node* a = p->right;
  P_Node* b = a->left;
  b->parent = p->parent;
  replaceInParent(b, p);
  a->left = b->right;
  if (a->left) a->left->parent = a;
  b->right = a;
  a->parent = b;
  p->right = b->left;
  if (p->right) p->right->parent = p;
  b->left = p;
  p->parent = b;
  settleBalances(b, a, p);
  return b;
}

// x has become b's right child and y its left one, each with one of b's former subtrees. Whoever
// received the shorter one leans away from it: b at -1 gives x 1 and y 0. The old balance of b is
// needed for this, so it is cleared last.
void P_Avl::settleBalances(P_Node* b, P_Node* x, P_Node* y) {
  if (b->balance == 0) {
    x->balance = 0;
    y->balance = 0;
  } else if (b->balance < 0) {
    x->balance = x->right ? 1 : 0;
    y->balance = 0;
  } else {
    x->balance = 0;
    y->balance = y->left ? -1 : 0;
  }
  b->balance = 0;
}

// Returns the item undeleted, even when ownsItems is set; null when there is no cursor.
genericSet* P_Avl::removeCurrent() {
  P_Node* n = current;
  if (!n) return nullptr;
  // The cursor has to leave n before the node is deleted: to the next item, or to the previous one
  // when n is the last.
  if (!moveNext()) movePrev();
  heightChanged = 0;
  P_Node* removed = removeAt(&root, n);
  if (!removed) return nullptr;
  --nodeCount;
  if (root) {
    // A rotation at the old root puts another node above it.
    while (root->parent) root = root->parent;
  } else {
    current = nullptr;
  }
  genericSet* item = removed->item;
  delete removed;
  return item;
}

// During removal heightChanged means that the subtree became shorter. *link is written only when
// the node has no parent; elsewhere replaceInParent does the relinking.
P_Node* P_Avl::removeAt(P_Node** link, P_Node* target) {
  P_Node* node = *link;
  if (!node) {
    heightChanged = 0;
    return nullptr;
  }
  std::int32_t r = compare(target->item, node->item);
  if (r == 0 && node != target) {
    // Rotations can leave equal items on both sides of node, so only the parent links can tell the
    // way to target.
    r = sideOf(target, node);
    if (r == 0) {
      heightChanged = 0;
      return nullptr;
    }
  }

  if (r == 0) {
    // The balance picks the side to detach from below, and that side must hold a node.
    if (node->right && !node->left && node->balance <= 0) node->balance = 1;
    if (node->left && !node->right && node->balance >= 0) node->balance = -1;
    if (!node->left && !node->right) {
      heightChanged = 1;
      if (!replaceInParent(nullptr, node)) *link = nullptr;
      return node;
    }
    P_Node* s;
    bool shrunk = false;
    if (node->balance < 0) {
      s = detachMax(node->left, shrunk);
      heightChanged = shrunk;
      // At -1 a shorter left side gives 0, and the whole subtree loses a level.
      s->balance = shrunk ? node->balance + 1 : node->balance;
    } else if (node->balance > 0) {
      s = detachMin(node->right, shrunk);
      heightChanged = shrunk;
      s->balance = shrunk ? node->balance - 1 : node->balance;
    } else {
      bool fromLeft = node->left != nullptr;
      s = fromLeft ? detachMax(node->left, shrunk) : detachMin(node->right, shrunk);
      // Both sides were equally tall, so the other one still holds the height when this one
      // shrinks.
      heightChanged = 0;
      s->balance = !shrunk ? 0 : (fromLeft ? 1 : -1);
    }
    s->parent = node->parent;
    // Read only after the detach, which may have rotated this subtree or emptied it.
    s->left = node->left;
    if (s->left) s->left->parent = s;
    s->right = node->right;
    if (s->right) s->right->parent = s;
    if (!replaceInParent(s, node)) *link = s;
    return node;
  }

  if (r < 0) {
    P_Node* removed = removeAt(&node->left, target);
    if (!removed || !heightChanged) return removed;
    if (node->balance > 0) {
      std::int32_t c = node->right->balance;
      if (c > 0) {
        // The result can be ignored: the rotation relinks the parent itself, and removeCurrent
        // climbs to a new root.
        rotateLeft(node);
      } else if (c < 0) {
        rotateRightLeft(node);
      } else {
        // With a balanced right child the rotated subtree is as tall as before the removal, so the
        // ancestors need no change.
        rotateLeft(node);
        heightChanged = 0;
      }
    } else {
      // From -1 to 0 the taller side shrank and so did the subtree; from 0 to 1 the right side
      // keeps the height.
      node->balance += 1;
      heightChanged = node->balance == 0;
    }
    return removed;
  }

  P_Node* removed = removeAt(&node->right, target);
  if (!removed || !heightChanged) return removed;
  if (node->balance < 0) {
    std::int32_t c = node->left->balance;
    if (c < 0) {
      rotateRight(node);
    } else if (c > 0) {
      rotateLeftRight(node);
    } else {
      rotateRight(node);
      heightChanged = 0;
    }
  } else {
    node->balance -= 1;
    heightChanged = node->balance == 0;
  }
  return removed;
}

// Unlinks the leftmost node below n and rebalances on the way back up. The returned node keeps its
// stale links, which removeAt overwrites.
P_Node* P_Avl::detachMin(P_Node* n, bool& shrunk) {
  if (!n->left) {
    replaceInParent(n->right, n);
    if (n->right) n->right->parent = n->parent;
    shrunk = true;
    return n;
  }
  P_Node* m = detachMin(n->left, shrunk);
  if (!shrunk) return m;
  if (n->balance > 0) {
    std::int32_t c = n->right->balance;
    if (c > 0) {
      rotateLeft(n);
    } else if (c < 0) {
      rotateRightLeft(n);
    } else {
      rotateLeft(n);
      shrunk = false;
    }
  } else {
    n->balance += 1;
    shrunk = n->balance == 0;
  }
  return m;
}

// The mirror of detachMin, taking the rightmost node; a left child, if there is one, moves into
// its place.
P_Node* P_Avl::detachMax(P_Node* n, bool& shrunk) {
  if (!n->right) {
    replaceInParent(n->left, n);
    if (n->left) n->left->parent = n->parent;
    shrunk = true;
    return n;
  }
  P_Node* m = detachMax(n->right, shrunk);
  if (!shrunk) return m;
  if (n->balance < 0) {
    std::int32_t c = n->left->balance;
    if (c < 0) {
      rotateRight(n);
    } else if (c > 0) {
      rotateLeftRight(n);
    } else {
      rotateRight(n);
      shrunk = false;
    }
  } else {
    // From 1 to 0 the subtree lost a level; from 0 to -1 it did not, and the ancestors are left
    // alone.
    n->balance -= 1;
    shrunk = n->balance == 0;
  }
  return m;
}
