# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads the context menu a file manager shows, through the accessibility
bus (AT-SPI) as a screen reader does, and clicks its items with xdotool as a
user does.

    python3 menu_driver.py ready
    python3 menu_driver.py labels
    python3 menu_driver.py choose LABEL...
    python3 menu_driver.py asked

`ready` starts the accessibility bus, so that programs started after it
join it. `labels` waits for a menu to open and prints its items' labels as
one JSON list: a menu in the tree of its program (GTK), or else the menu
whose item takes the focus on a Down key (Qt leaves open menus out of the
tree). `choose` clicks the item of each LABEL in turn (a submenu's,
then one in it), each once it shows; it fails, naming the labels on show,
when one does not. GTK 4 (4.8) tells no item SHOWING, and the places it
answers for a popover's items are not where they are drawn: its popovers
leave the tree as they close, so there an item that is VISIBLE is on show,
and it is chosen with the keyboard instead (Down until it has the focus,
then Return), as a keyboard user does. `asked` waits for a question ("NAME
?") and prints its text and the whole path it tells as the text's
description, as one JSON object."""

import json
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

ITEM_ROLES = {
    Atspi.Role.MENU_ITEM,
    Atspi.Role.MENU,
    Atspi.Role.CHECK_MENU_ITEM,
    Atspi.Role.RADIO_MENU_ITEM,
}
TIMEOUT = 15  # under the 20 s the tests wait for a tool


# GTK 4's popover itself is a MENU; its submenus are MENU_ITEMs.
GTK4_ITEM_ROLES = ITEM_ROLES - {Atspi.Role.MENU}


def showing_items(accessible, found, shown, roles, depth=0):
    """The named items of `roles` (menu items, texts) on show under
    `accessible` that no menu bar holds, on show being the state `shown`."""
    try:
        role = accessible.get_role()
        showing = accessible.get_state_set().contains(shown)
        count = accessible.get_child_count()
    except GLib.Error:
        return found  # gone while read: a menu closing
    if role == Atspi.Role.MENU_BAR or depth > 40:
        return found
    if role in roles and showing and accessible.get_name():
        found.append(accessible)
    for index in range(count):
        child = accessible.get_child_at_index(index)
        if child is not None:
            showing_items(child, found, shown, roles, depth + 1)
    return found


def in_gtk4(application):
    try:
        return (application.get_toolkit_name() == "GTK"
                and application.get_toolkit_version().startswith("4."))
    except GLib.Error:
        return False


def items_on_show():
    desktop = Atspi.get_desktop(0)
    found = []
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is None:
            continue
        if in_gtk4(application):
            showing_items(application, found, Atspi.StateType.VISIBLE, GTK4_ITEM_ROLES)
        else:
            showing_items(application, found, Atspi.StateType.SHOWING, ITEM_ROLES)
    return found


def focused_menu_items():
    """The items of the menu whose item takes the focus on a Down key: Qt
    tells when one does, and its parent holds them all."""
    items = []

    def focused(event):
        if event.detail1 == 1 and event.source.get_role() in ITEM_ROLES and not items:
            menu = event.source.get_parent()
            for index in range(menu.get_child_count()):
                item = menu.get_child_at_index(index)
                if item is not None and item.get_name():
                    items.append(item)
            Atspi.event_quit()

    listener = Atspi.EventListener.new(focused)
    listener.register("object:state-changed:focused")
    GLib.timeout_add(200, lambda: subprocess.run(["xdotool", "key", "Down"]) and False)
    GLib.timeout_add(3000, lambda: Atspi.event_quit() or False)
    Atspi.event_main()
    listener.deregister("object:state-changed:focused")
    return items


def settled_items():
    """The items of the menu on show once two looks in a row agree, or
    those of the menu that takes the focus when none shows in the tree."""
    until = time.monotonic() + 2
    last = None
    while time.monotonic() < until:
        items = items_on_show()
        names = [item.get_name() for item in items]
        if names and names == last:
            return items
        last = names
        time.sleep(0.2)
    return focused_menu_items()


def click(item):
    box = item.get_extents(Atspi.CoordType.SCREEN)
    x, y = box.x + box.width // 2, box.y + box.height // 2
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], check=True)
    time.sleep(0.2)  # let the menu take the pointer's place before the click
    subprocess.run(["xdotool", "click", "1"], check=True)


def focused_name():
    for item in items_on_show():
        try:
            if item.get_state_set().contains(Atspi.StateType.FOCUSED):
                return item.get_name()
        except GLib.Error:
            pass  # gone while read
    return None


def key_to(label, count):
    """Down through the open menu of `count` items until `label` has the
    focus, then Return: false when twice that many Downs did not reach it."""
    name = focused_name()
    for _ in range(2 * count):
        if name == label:
            subprocess.run(["xdotool", "key", "Return"], check=True)
            return True
        subprocess.run(["xdotool", "key", "Down"], check=True)
        until = time.monotonic() + 2
        moved = name
        while moved == name and time.monotonic() < until:
            time.sleep(0.05)
            moved = focused_name()
        name = moved
    return False


def choose(labels):
    for label in labels:
        until = time.monotonic() + TIMEOUT
        while True:
            on_show = settled_items()
            items = [item for item in on_show if item.get_name() == label]
            if items and in_gtk4(items[0].get_application()):
                if not key_to(label, len(on_show)):
                    print(f"the focus never reached {label!r}", file=sys.stderr)
                    return 1
                break
            if items:
                click(items[0])
                break
            if time.monotonic() > until:
                names = [item.get_name() for item in items_on_show()]
                print(f"no {label!r} among {names}", file=sys.stderr)
                return 1
    return 0


def question():
    until = time.monotonic() + TIMEOUT
    while time.monotonic() < until:
        desktop = Atspi.get_desktop(0)
        texts = []
        for index in range(desktop.get_child_count()):
            application = desktop.get_child_at_index(index)
            if application is not None:
                showing_items(application, texts, Atspi.StateType.SHOWING, {Atspi.Role.LABEL})
        for text in texts:
            if text.get_name().endswith(" ?"):
                print(json.dumps({"text": text.get_name(), "path": text.get_description()}))
                return 0
        time.sleep(0.2)
    print("no question on show", file=sys.stderr)
    return 1


def main(command, *labels):
    if command == "ready":
        Atspi.get_desktop(0)
        return 0
    if command == "asked":
        return question()
    if command == "labels":
        print(json.dumps([item.get_name() for item in settled_items()]))
        return 0
    return choose(labels)


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
