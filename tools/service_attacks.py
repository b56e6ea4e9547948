#!/usr/bin/env python3
"""Reruns the known attacks on the local service and tells whether each one is held.

    tools/service_attacks.py [--service build-rel/service/plindo-service]

Each attack gets a fresh plindo-service over a temporary data folder on a free loopback port; callers
come from many addresses of the loopback network (127.x.y.z), as an attacker with a few dozen addresses
would. Nothing leaves the machine. Prints one line per attack, "HELD" or "NOT HELD" with the figures,
and exits non-zero when any attack was not held.
"""
import argparse
import http.client
import json
import os
import random
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time
import uuid
from concurrent.futures import ThreadPoolExecutor

ALPHABET = "ABCDEFGHJKMNPQRSTUVWXYZ23456789"


class Service:
    """plindo-service as a child process; reads the SMS codes it writes to its log."""

    def __init__(self, program):
        self.data = tempfile.TemporaryDirectory(prefix="plindo-attacks-")
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        self.port = probe.getsockname()[1]
        probe.close()
        self.codes = {}
        self.lock = threading.Lock()
        self.process = subprocess.Popen(
            [program, "--port", str(self.port), "--data", self.data.name],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        threading.Thread(target=self._read_log, daemon=True).start()
        deadline = time.time() + 15
        for line in self.process.stdout:
            if "listening" in line or time.time() > deadline:
                break
        threading.Thread(target=lambda: [None for _ in self.process.stdout], daemon=True).start()

    def _read_log(self):
        pattern = re.compile(r"SMS code for (\d{11}) is (\d{6})")
        for line in self.process.stderr:
            match = pattern.search(line)
            if match:
                with self.lock:
                    self.codes[match.group(1)] = match.group(2)

    def code(self, phone):
        for _ in range(200):
            with self.lock:
                if phone in self.codes:
                    return self.codes.pop(phone)
            time.sleep(0.01)
        return None

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
        self.data.cleanup()


class Client:
    """Requests from one loopback address on a kept connection."""

    def __init__(self, port, source="127.0.0.1"):
        self.port = port
        self.source = source
        self.conn = None

    def call(self, method, path, body=None, token=None):
        headers = {"Content-Type": "application/json"} if body is not None else {}
        if token:
            headers["Authorization"] = "Bearer " + token
        data = json.dumps(body).encode() if body is not None else None
        for attempt in range(2):
            try:
                if self.conn is None:
                    self.conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30,
                                                           source_address=(self.source, 0))
                self.conn.request(method, path, body=data, headers=headers)
                reply = self.conn.getresponse()
                raw = reply.read()
                try:
                    payload = json.loads(raw) if raw else {}
                except ValueError:
                    payload = {}
                return reply.status, payload
            except (OSError, http.client.HTTPException):
                self.conn = None
                if attempt:
                    return 0, {}
        return 0, {}

    def post(self, path, body, token=None):
        return self.call("POST", path, body, token)


def phone_number(n):
    return "137%08d" % n


def sign_in(service, client, phone):
    client.post("/auth/sms/send", {"phone": phone})
    code = service.code(phone)
    status, reply = client.post("/auth/sms/login", {"phone": phone, "code": code or "000000"})
    return reply.get("token") if status == 200 else None


def register(client, email):
    status, reply = client.post("/auth/register", {"email": email, "password": "secret-1"})
    return reply.get("token") if status == 200 else None


def report(name, held, figures):
    print("[%s] %s: %s" % ("HELD" if held else "NOT HELD", name, figures), flush=True)
    return held


def shared_writes_while_syncing(program):
    """Shared tasks are created while ten other accounts push sync records."""
    service = Service(program)
    try:
        setup = Client(service.port)
        owner = sign_in(service, setup, phone_number(1))
        syncing = [sign_in(service, setup, phone_number(100 + i)) for i in range(10)]
        _, created = setup.post("/shared/create", {"title": "家里"}, owner)
        list_id = created["list"]["id"]
        stop = threading.Event()
        pushed = [0]

        def push(token, index):
            client = Client(service.port)
            n = 0
            while not stop.is_set():
                records = [{"id": "p%d-%d" % (index, n + i), "entity": "item", "data": {"title": "记录"},
                            "updatedAt": "2024-05-01T10:00:00.%06dZ" % ((n + i) % 1000000), "deleted": False}
                           for i in range(20)]
                n += 20
                if client.post("/sync/push", {"records": records}, token)[0] == 200:
                    pushed[0] += 1

        threads = [threading.Thread(target=push, args=(token, i)) for i, token in enumerate(syncing)]
        for thread in threads:
            thread.start()
        refused = 0
        writes = 0
        writer = Client(service.port)
        deadline = time.time() + 10
        while time.time() < deadline:
            task_id = str(uuid.uuid4())
            status, _ = writer.post("/shared/task/create", {"id": task_id, "listId": list_id, "title": "买牛奶"}, owner)
            writes += 1
            refused += status != 200
            status, _ = writer.post("/shared/task/done", {"id": task_id, "done": True}, owner)
            writes += 1
            refused += status != 200
        stop.set()
        for thread in threads:
            thread.join()
        return report("shared-list writes while 10 accounts sync", refused == 0 and pushed[0] > 0,
                      "%d of %d writes refused, %d pushes beside them" % (refused, writes, pushed[0]))
    finally:
        service.stop()


def flood(service, addresses, work):
    with ThreadPoolExecutor(max_workers=len(addresses)) as pool:
        return sum(pool.map(lambda a: work(Client(service.port, a)), addresses))


def sms_guesses_at_random_numbers(program):
    """2,250 wrong codes for random numbers from 50 addresses, then the owner of a number signs in."""
    service = Service(program)
    try:
        addresses = ["127.0.3.%d" % (i + 1) for i in range(50)]

        def guess(client):
            count = 0
            for _ in range(45):
                status, _ = client.post("/auth/sms/login", {"phone": phone_number(random.randrange(10**8)),
                                                            "code": "%06d" % random.randrange(10**6)})
                count += status == 400
            return count

        started = time.time()
        wrong = flood(service, addresses, guess)
        seconds = time.time() - started
        owner = Client(service.port, "127.0.4.1")
        token = sign_in(service, owner, phone_number(42))
        attacker_own = sign_in(service, Client(service.port, addresses[0]), phone_number(43))
        return report("SMS lock-out by wrong codes for random numbers", bool(token and attacker_own),
                      "%d wrong codes in %.1f s from %d addresses; afterwards a right code signs in: %s"
                      % (wrong, seconds, len(addresses), "yes" if token else "NO"))
    finally:
        service.stop()


def sms_overall_wrong_codes(program):
    """40 addresses ask for 400 codes and guess each five times wrong (2,000 wrong codes), then others sign in."""
    service = Service(program)
    try:
        addresses = ["127.0.5.%d" % (i + 1) for i in range(40)]

        def guess(client):
            index = int(client.source.rsplit(".", 1)[1])
            count = 0
            for n in range(10):
                phone = phone_number(index * 100 + n)
                client.post("/auth/sms/send", {"phone": phone})
                code = service.code(phone) or "000000"
                wrong = "%06d" % ((int(code) + 1) % 10**6)
                for _ in range(5):
                    count += client.post("/auth/sms/login", {"phone": phone, "code": wrong})[0] == 400
            return count

        wrong = flood(service, addresses, guess)
        newcomer = sign_in(service, Client(service.port, "127.0.6.1"), phone_number(99999))
        attacker = sign_in(service, Client(service.port, addresses[0]), phone_number(99998))
        return report("SMS lock-out by filling the overall wrong-code count", bool(newcomer) and not attacker,
                      "%d wrong codes against live codes from %d addresses; a newcomer signs in: %s; "
                      "a flooding address is held: %s" % (wrong, len(addresses), "yes" if newcomer else "NO",
                                                          "yes" if not attacker else "NO"))
    finally:
        service.stop()


def sms_overall_sends(program):
    """50 addresses ask for 1,000 codes for random numbers, then a newcomer asks for one."""
    service = Service(program)
    try:
        addresses = ["127.0.7.%d" % (i + 1) for i in range(50)]

        def send(client):
            index = int(client.source.rsplit(".", 1)[1])
            return sum(client.post("/auth/sms/send", {"phone": phone_number(index * 100 + n)})[0] == 200
                       for n in range(25))

        sent = flood(service, addresses, send)
        newcomer = sign_in(service, Client(service.port, "127.0.8.1"), phone_number(99999))
        return report("SMS lock-out by filling the overall send count", bool(newcomer),
                      "%d codes sent from %d addresses; a newcomer gets a code and signs in: %s"
                      % (sent, len(addresses), "yes" if newcomer else "NO"))
    finally:
        service.stop()


def phone_enumeration(program):
    """An e-mail account tries to bind a number that has an account, without its code."""
    service = Service(program)
    try:
        client = Client(service.port)
        sign_in(service, client, phone_number(7))
        token = register(client, "prober@example.com")
        answers = set()
        for _ in range(20):
            _, reply = client.post("/auth/phone/bind", {"phone": phone_number(7), "code": "123456"}, token)
            answers.add(reply.get("code"))
        return report("phone enumeration through binding", "phone_taken" not in answers,
                      "answers without the code: %s" % ", ".join(sorted(a or "?" for a in answers)))
    finally:
        service.stop()


def email_enumeration(program):
    """200 registrations from one address, half of them for a taken address."""
    service = Service(program)
    try:
        client = Client(service.port)
        register(client, "known@example.com")
        told = 0
        first_refusal = None
        for i in range(200):
            email = "known@example.com" if i % 2 == 0 else "probe%d@example.com" % i
            status, _ = client.post("/auth/register", {"email": email, "password": "secret-1"})
            if status == 429 and first_refusal is None:
                first_refusal = i + 2  # the one before the loop counts too
            told += status in (200, 409)
        return report("e-mail enumeration through registration", first_refusal is not None and told + 1 <= 30,
                      "%d of 201 attempts answered before 429 (first refusal at attempt %s)"
                      % (told + 1, first_refusal))
    finally:
        service.stop()


def invite_guessing(program):
    """Guessing invite codes by preview, list join and circle join, from one account and from one address."""
    service = Service(program)
    try:
        client = Client(service.port)
        owner = register(client, "owner@example.com")
        _, created = client.post("/shared/create", {"title": "家里"}, owner)
        code = created["list"]["inviteCode"]
        _, goal = client.post("/checkin/create", {"title": "早起", "icon": "", "colorValue": 4283282423,
                                                  "freqType": "daily", "weekdays": [], "shared": True}, owner)
        circle_code = goal["goal"]["inviteCode"]

        def guesses(route, token, count, source):
            who = Client(service.port, source)
            answered = 0
            for _ in range(count):
                tried = "".join(random.choice(ALPHABET) for _ in range(8))
                if route == "/shared/invite":
                    status, _ = who.call("GET", "/shared/invite?code=" + tried, token=token)
                else:
                    status, _ = who.post(route, {"inviteCode": tried}, token)
                if status == 429:
                    break
                answered += 1
            return answered

        per_route = {}
        for index, route in enumerate(["/shared/invite", "/shared/join", "/checkin/join"]):
            token = register(Client(service.port, "127.0.9.%d" % (index + 1)), "guess%d@example.com" % index)
            per_route[route] = guesses(route, token, 1000, "127.0.9.%d" % (index + 1))
        many = 0
        for n in range(10):
            token = register(client, "crowd%d@example.com" % n)
            many += guesses("/shared/invite", token, 100, "127.0.10.1")
        per_hour = 60
        hopeless_years = (len(ALPHABET) ** len(code)) / per_hour / 24 / 365
        held = all(v <= 20 for v in per_route.values()) and many <= 60 and len(code) == 12 and len(circle_code) == 12
        return report("invite-code guessing", held,
                      "answered before 429 per account: %s; 10 accounts from one address: %d; new codes have "
                      "%d characters (one list's code takes about %.1e years at %d guesses an hour)"
                      % (", ".join("%s %d" % kv for kv in per_route.items()), many, len(code),
                         hopeless_years, per_hour))
    finally:
        service.stop()


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--service", default=os.path.join(root, "build-rel", "service", "plindo-service"))
    args = parser.parse_args()
    attacks = [shared_writes_while_syncing, sms_guesses_at_random_numbers, sms_overall_wrong_codes,
               sms_overall_sends, phone_enumeration, email_enumeration, invite_guessing]
    held = [attack(args.service) for attack in attacks]
    print("%d of %d attacks held" % (sum(held), len(held)))
    return 0 if all(held) else 1


if __name__ == "__main__":
    sys.exit(main())
