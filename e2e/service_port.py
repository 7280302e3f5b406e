"""Module fixtures for scenarios that run the stand-in service: it listens on the port compiled
into the test build, so only one test process at a time may run it."""

from harness import BINARY, SERVICE_ORIGIN, ServicePortLock

_port_lock = None


def setUpModule():
    global _port_lock
    if BINARY and SERVICE_ORIGIN:
        _port_lock = ServicePortLock(SERVICE_ORIGIN)


def tearDownModule():
    global _port_lock
    if _port_lock:
        _port_lock.close()
        _port_lock = None
