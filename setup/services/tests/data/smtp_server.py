"""The loopback mail server of the mail tests: aiosmtpd with AUTH LOGIN and CRAM-MD5, STARTTLS or
TLS from the start, and faults chosen per connection through the file "mode" in the mailbox
folder:
    drop STEP      close the connection when STEP comes
    silent STEP    never answer STEP
    refuse-rcpt A  refuse the receiver A
    auth-last      the EHLO reply names AUTH on its last line
    refuse-ehlo    EHLO is refused (the client must fall back to HELO)
STEP is GREETING, EHLO, HELO, STARTTLS, AUTH, MAIL, RCPT, DATA, END (after the final ".") or
QUIT. Each message lands as N.eml (the content as the server parsed it) and N.env (envelope and
session, one fact a line); every connection adds its commands as a line to sessions.txt. Prints "PORT n" once listening and ends
when its standard input closes."""

import argparse
import asyncio
import base64
import hmac
import os
import ssl
import sys
import threading
import time

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def read_mode(folder):
    try:
        with open(os.path.join(folder, "mode")) as f:
            rules = [line.split(None, 1) for line in f.read().splitlines() if line.strip()]
    except FileNotFoundError:
        return {}
    return {r[0]: (r[1].strip() if len(r) > 1 else "") for r in rules}


class Handler:
    def __init__(self, folder, user, password):
        self.folder = folder
        self.user = user
        self.password = password
        self.count = 0
        self.discard = False

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        if "refuse-ehlo" in server.mode:
            session.host_name = None
            session.extended_smtp = False
            return ["502 5.5.1 EHLO not implemented"]
        if "auth-last" in server.mode:
            auth = [r for r in responses if r[4:].startswith("AUTH")]
            rest = [r for r in responses if not r[4:].startswith("AUTH") and r != "250 HELP"]
            if auth:
                responses = rest + ["250 " + auth[0][4:]]
        return responses

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if server.mode.get("refuse-rcpt") == address:
            return "550 5.1.1 No such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if await server.fault("END"):
            return "421 4.3.0 Closing"  # the connection is gone already
        self.count += 1
        if self.discard:
            return "250 2.0.0 Message accepted for delivery"
        base = os.path.join(self.folder, "%d" % self.count)
        with open(base + ".eml", "wb") as f:
            f.write(envelope.content)
        login = session.login_data
        tls = session.ssl is not None or server.transport.get_extra_info("ssl_object") is not None
        with open(base + ".env", "w") as f:
            f.write("mail_from %s\n" % envelope.mail_from)
            for rcpt in envelope.rcpt_tos:
                f.write("rcpt %s\n" % rcpt)
            f.write("helo %s\n" % session.host_name)
            f.write("login %s\n" % (login.decode() if isinstance(login, bytes) else login))
            f.write("tls %d\n" % tls)
            for command in server.commands:
                f.write("command %s\n" % command)
        return "250 2.0.0 Message accepted for delivery"

    # CRAM-MD5 (RFC 2195): the answer is the user, a blank and the keyed digest in hex.
    async def auth_CRAM__MD5(self, server, args):
        challenge = ("<%d.%d@loopback>" % (os.getpid(), time.time_ns())).encode()
        answer = await server.challenge_auth(challenge)
        if not isinstance(answer, bytes):
            return AuthResult(success=False, handled=False)
        try:
            user, digest = answer.decode().rsplit(" ", 1)
        except (ValueError, AttributeError):
            return AuthResult(success=False, handled=False)
        expected = hmac.new(self.password.encode(), challenge, "md5").hexdigest()
        ok = user == self.user and hmac.compare_digest(digest, expected)
        return AuthResult(success=ok, handled=False, auth_data=LoginPassword(user.encode(), b""))


class FaultySMTP(SMTP):
    def __init__(self, handler, folder, **kw):
        super().__init__(handler, **kw)
        self.folder = folder
        self.mode = read_mode(folder)
        self.commands = []
        for name, method in list(self._smtp_methods.items()):
            self._smtp_methods[name] = self._watch(name, method)

    def _watch(self, name, method):
        async def watched(arg):
            self.commands.append(name + (" " + arg if arg else ""))
            if await self.fault(name):
                return
            await method(arg)
        return watched

    async def fault(self, step):
        if self.mode.get("drop") == step:
            self.transport.close()
            return True
        if self.mode.get("silent") == step:
            await asyncio.sleep(3600)
            return True
        return False

    async def _handle_client(self):
        if await self.fault("GREETING"):
            return
        await super()._handle_client()

    def connection_lost(self, error):
        with open(os.path.join(self.folder, "sessions.txt"), "a") as f:
            f.write(" | ".join(self.commands) + "\n")
        super().connection_lost(error)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--mailbox", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--implicit-tls", action="store_true")
    parser.add_argument("--auth", default="")
    parser.add_argument("--discard", action="store_true", help="keep no messages (benchmarks)")
    args = parser.parse_args()

    user, _, password = args.auth.partition(":")
    context = None
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    def login_check(mechanism, login, secret):
        return bool(user) and login.decode() == user and secret.decode() == password

    handler = Handler(args.mailbox, user, password)
    handler.discard = args.discard
    options = dict(hostname="loopback.test", auth_require_tls=False, auth_callback=login_check,
                   auth_exclude_mechanism=["PLAIN"] if user else ["PLAIN", "LOGIN", "CRAM-MD5"],
                   data_size_limit=None)
    if context is not None and not args.implicit_tls:
        options["tls_context"] = context

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(
        lambda: FaultySMTP(handler, args.mailbox, loop=loop, **options),
        host=args.host, port=0, ssl=context if args.implicit_tls else None))
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)

    def watch_stdin():
        sys.stdin.buffer.read()
        loop.call_soon_threadsafe(loop.stop)
    threading.Thread(target=watch_stdin, daemon=True).start()
    loop.run_forever()


if __name__ == "__main__":
    main()
