#!/usr/bin/python3
"""Prints the accessible tree of one process, as a screen reader reads it over AT-SPI.

Usage: accessible_tree.py PID

One line per object below the application whose process id is PID, depth first:
depth, role, name, states (comma separated), actions (comma separated), tab separated.
Exits 1 when no application of that process is on the bus.
"""

import sys

import pyatspi


def clean(text):
    return (text or "").replace("\t", " ").replace("\n", " ")


def walk(node, depth, out):
    if node is None:
        return
    states = sorted(pyatspi.stateToString(s) for s in node.getState().getStates())
    actions = []
    try:
        action = node.queryAction()
        actions = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    out.append("\t".join([str(depth), node.getRoleName(), clean(node.name),
                          ",".join(states), ",".join(actions)]))
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), depth + 1, out)


def main():
    pid = int(sys.argv[1])
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        application = desktop.getChildAtIndex(i)
        if application is None or application.get_process_id() != pid:
            continue
        out = []
        for j in range(application.childCount):
            walk(application.getChildAtIndex(j), 0, out)
        print("\n".join(out))
        return 0
    print("no application of process %d" % pid, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
