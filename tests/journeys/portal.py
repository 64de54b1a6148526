#!/usr/bin/python3
"""A stand-in for the desktop's settings portal on the session bus: owns org.freedesktop.portal.Desktop and serves
org.freedesktop.portal.Settings (ReadAll, Read, ReadOne, the SettingChanged signal) for the appearance settings.

Driven by lines on standard input:
  hold                      ReadAll and Read calls wait for "answer" (a portal started on demand answers late)
  answer                    the waiting calls are answered with the settings as they are now
  put NAMESPACE KEY u|b V   changes a setting without a signal (what a late answer will say)
  set NAMESPACE KEY u|b V   changes a setting and emits SettingChanged
Prints "ready" once the name is owned, and "ok" after each command."""

import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

INTERFACE = """
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="ReadAll">
      <arg type="as" name="namespaces" direction="in"/>
      <arg type="a{sa{sv}}" name="value" direction="out"/>
    </method>
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="ReadOne">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""
PATH = "/org/freedesktop/portal/desktop"


class Portal:
    def __init__(self):
        self.settings = {"org.freedesktop.appearance": {"color-scheme": GLib.Variant("u", 0)}}
        self.holding = False
        self.waiting = []
        self.connection = None

    def answer(self, invocation):
        method, params = invocation.get_method_name(), invocation.get_parameters().unpack()
        if method == "ReadAll":
            wanted = params[0]
            chosen = {ns: values for ns, values in self.settings.items() if not wanted or ns in wanted}
            invocation.return_value(GLib.Variant("(a{sa{sv}})", (chosen,)))
            return
        value = self.settings.get(params[0], {}).get(params[1])
        if value is None:
            invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "no such setting")
        elif method == "Read":
            invocation.return_value(GLib.Variant("(v)", (GLib.Variant("v", value),)))
        else:
            invocation.return_value(GLib.Variant("(v)", (value,)))

    def on_call(self, connection, sender, path, interface, method, params, invocation):
        if self.holding:
            self.waiting.append(invocation)
        else:
            self.answer(invocation)

    def on_property(self, connection, sender, path, interface, name):
        return GLib.Variant("u", 2)

    def command(self, line):
        words = line.split()
        if not words:
            return
        if words[0] == "hold":
            self.holding = True
        elif words[0] == "answer":
            self.holding = False
            waiting, self.waiting = self.waiting, []
            for invocation in waiting:
                self.answer(invocation)
        elif words[0] in ("put", "set"):
            namespace, key, kind, text = words[1:5]
            value = GLib.Variant("u", int(text)) if kind == "u" else GLib.Variant("b", text == "true")
            self.settings.setdefault(namespace, {})[key] = value
            if words[0] == "put":
                print("ok", flush=True)
                return
            self.connection.emit_signal(None, PATH, "org.freedesktop.portal.Settings", "SettingChanged",
                                        GLib.Variant("(ssv)", (namespace, key, value)))
            self.connection.flush_sync(None)
        print("ok", flush=True)


def main():
    portal = Portal()
    loop = GLib.MainLoop()
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)

    def acquired(connection, name):
        print("ready", flush=True)

    def bus_acquired(connection, name):
        portal.connection = connection
        connection.register_object(PATH, node.interfaces[0], portal.on_call, portal.on_property, None)

    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE,
                     bus_acquired, acquired, lambda *_: loop.quit())

    def on_input(channel, condition):
        line = channel.readline()
        if not line:
            loop.quit()
            return False
        portal.command(line)
        return True

    channel = GLib.IOChannel.unix_new(sys.stdin.fileno())
    GLib.io_add_watch(channel, GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, on_input)
    loop.run()


if __name__ == "__main__":
    main()
