"""Changing the add-on's settings inside a running Kodi, as a user's save does.

A script add-on of the stage's own, put in the session's home before Kodi starts, opens the
add-on's settings as Kodi's add-on page does (Addons.ExecuteAddon), and logs a line once it is
done. Each account is one of the add-on's configurations, whose settings only Kodi's dialog
edits: the stage picks the account, types each value and presses OK through Input, as a user
does, and answers Kodi's dialogs through Input.Select.
"""
import itertools
import os

from kodi_session import poll

SETTER = "script.tavrotv.test.setsetting"
TARGET = "pvr.tavrotv"
# Kodi's own window ids: the dialog that asks whether to enable an add-on found on disk, the one
# that tells that an add-on needs to restart, the list of an add-on's configurations, their
# settings and the keyboard.
YES_NO_DIALOG = 10100
OK_DIALOG = 12002
SELECT_DIALOG = 12000
SETTINGS_DIALOG = 10140
KEYBOARD = 10103
# The labels of the account's settings in Kodi's dialog.
LABELS = {"login": "Login", "password": "Password"}

SCRIPT_ADDON_XML = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<addon id="{addon_id}" name="{name}" version="1.0.0" provider-name="tests">
  <requires>
    <import addon="xbmc.python" version="3.0.0"/>
  </requires>
  <extension point="xbmc.python.script" library="default.py"/>
  <extension point="xbmc.addon.metadata">
    <summary lang="en_GB">{summary}</summary>
    <platform>all</platform>
  </extension>
</addon>
"""


def put_script_addon(addons, addon_id, name, summary, script):
    """A script add-on of the stage's own in the add-ons folder addons, whose default.py is
    script."""
    folder = os.path.join(addons, addon_id)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "addon.xml"), "w") as file:
        file.write(SCRIPT_ADDON_XML.format(addon_id=addon_id, name=name, summary=summary))
    with open(os.path.join(folder, "default.py"), "w") as file:
        file.write(script)

# Run with a last argument that names the run in the log line.
SCRIPT = f"""import sys
import xbmc

run = sys.argv[-1]
xbmc.executebuiltin("Addon.OpenSettings({TARGET})")
xbmc.log("tavro stage setter: " + run + " done", xbmc.LOGINFO)
"""

_runs = itertools.count(1)


def install_setter(session):
    """Puts the setter in the session's home; call before session.start()."""
    put_script_addon(os.path.join(session.home, ".kodi", "addons"), SETTER,
                     "Tavro TV stage: set a setting", f"Sets settings of {TARGET} for the Kodi stage",
                     SCRIPT)


def enable_setter(session):
    """An add-on put in by hand starts disabled; call after session.enable_addon(). Kodi asks
    about each such add-on in a dialog of its own, which a user would close."""
    session.rpc.call("Addons.SetAddonEnabled", {"addonid": SETTER, "enabled": True})

    def closed():
        if current_window(session) != YES_NO_DIALOG:
            return True
        session.rpc.call("Input.Back")
        return False
    poll("Kodi's questions about the add-ons found to close", closed, timeout=10)


def focused(session):
    return session.rpc.call("GUI.GetProperties", {"properties": ["currentcontrol"]})[
        "currentcontrol"]["label"]


def focus(session, label, move="Input.Down", most=12):
    """Moves the focus until a control whose label starts with label has it, as a user would."""
    for _ in range(most):
        now = focused(session)
        if now.startswith(label):
            return
        session.rpc.call(move)
        poll(f"the focus to move from {now}", lambda: focused(session) != now, timeout=5,
             interval=0.05)
    raise AssertionError(f"no control {label} in Kodi's window {current_window(session)}")


def in_window(session, window):
    poll(f"Kodi's window {window}", lambda: current_window(session) == window, timeout=20,
         interval=0.1)


def edit_account(session, name, **values):
    """Opens the add-on's settings, picks the account of that name, types each value and presses
    OK; returns once Kodi's settings dialog has closed, with whatever Kodi shows then."""
    run = f"run {next(_runs)}"
    session.rpc.call("Addons.ExecuteAddon", {"addonid": SETTER, "params": [run]})
    in_window(session, SELECT_DIALOG)
    focus(session, f'Edit "{name}"')
    session.rpc.call("Input.Select")
    in_window(session, SETTINGS_DIALOG)
    for setting, value in values.items():
        focus(session, LABELS[setting])
        session.rpc.call("Input.Select")
        in_window(session, KEYBOARD)
        session.rpc.call("Input.SendText", {"text": value, "done": True})
        in_window(session, SETTINGS_DIALOG)
    focus(session, "OK", move="Input.Right", most=4)
    session.rpc.call("Input.Select")
    poll("Kodi's settings dialog to close", lambda: current_window(session) != SETTINGS_DIALOG,
         timeout=20, interval=0.1)


def close_configurations(session):
    """Closes Kodi's list of the add-on's configurations, which stays after a save."""
    in_window(session, SELECT_DIALOG)
    session.rpc.call("Input.Back")
    poll("Kodi's list of configurations to close",
         lambda: current_window(session) != SELECT_DIALOG, timeout=10, interval=0.1)


def current_window(session):
    return session.rpc.call("GUI.GetProperties", {"properties": ["currentwindow"]})[
        "currentwindow"]["id"]


def press_ok_on_dialog(session, window=OK_DIALOG):
    """Waits for Kodi's dialog and presses OK on its focused button, as a user would."""
    poll(f"Kodi's dialog {window}", lambda: current_window(session) == window, timeout=20)
    session.rpc.call("Input.Select")
    poll(f"Kodi's dialog {window} to close", lambda: current_window(session) != window,
         timeout=10)
