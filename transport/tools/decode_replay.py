#!/usr/bin/env python3
"""Reads a replay file of the game from its file layout alone.

A replay file is a sequence of records, each a little-endian int32 byte
length followed by that many bytes:
  record 1       the game id, 16 bytes
  record 2       the start parameters: class id 0x201314C3, int32 count and
                 that many int32 player ids, int32 map, int32 difficulty
  record 3 on    one segment each: int32 command count, int32 world checksum
                 before the segment, then the command records
A command record is an int32 class id and the command's fields in order,
with no length: object references as int32 ids, integers as 4 bytes, flags
as 1 byte, tiles as 8, resources as 28, vectors as an int32 count and the
elements, texts as an int32 length and the characters.

Usage:
  decode_replay.py FILE                 print the records
  decode_replay.py --self-test TESTBIN [TEST]
                                        run the game test (by default the
                                        replay game test), which writes a
                                        replay and a .facts file, and check it
"""
import os
import struct
import subprocess
import sys
import tempfile

START_PARAMETERS = 0x201314C3

# Field layouts of the adventure-map and town commands, in record order.
REF, I32, BYTE, TILE, RES, TILES, TEXT, RECORD, BYTES = (
    'ref', 'i32', 'byte', 'tile', 'res', 'tiles', 'text', 'record', 'bytes')
COMMANDS = {
    0x2012D4C0: ('CSetWorldTime', [REF, I32]),
    0x2014E4C0: ('CSetWalkPathCmd', [REF, REF, TILES]),
    0x2014E4C2: ('CStartMoveHeroCmd', [REF, REF]),
    0x2014E4C1: ('CMoveAlongPathCmd', [REF, REF, TILE]),
    0x20116482: ('CCancelActionCmd', [REF, REF]),
    0x75134C80: ('CHeroVisitCmd', [REF, REF, REF]),
    0x20116480: ('CAttackHeroCmd', [REF, REF, REF]),
    0x2111B340: ('CEnterTownCmd', [REF, REF, REF, REF]),
    0x7512DC40: ('CRemoveObjectCmd', [REF, REF]),
    0x2D12DC80: ('CTakeChestCmd', [REF, REF, I32, I32]),
    0x2D138B40: ('CLevelUpCmd', [REF, REF, I32, I32, I32]),
    0x7515E380: ('CJoinCreatureCmd', [REF, REF, REF, I32, RES]),
    0x75160B41: ('CBuildShipCmd', [REF, REF, REF]),
    0x75131480: ('CCastAdvSpellCmd', [REF, REF, RECORD, TILE]),
    0x751324C0: ('CRemoveLogEntry', [REF, REF]),
    0x751294C0: ('CEndOfTurn', [REF]),
    0x7513D4C0: ('CEndOfGameCmd', [REF]),
    0x50168C00: ('CEnterCutsceneCmd', [REF, I32, I32]),
    0x50168C01: ('CCutsceneLeave', [REF]),
    0x75139B00: ('CAddPlayerMoneyCmd', [REF]),
    0x1616F380: ('CClearPlayerMoneyCmd', [REF]),
    0x21126480: ('CUpgradeTownBuildingCmd', [REF, REF, TEXT]),
    0x2012DB00: ('CSetTownTime', [REF, I32]),
    0x2D13CB80: ('CHireCreaturesCmd', [REF, REF, I32, I32, BYTE]),
    0x2D14C380: ('CSetTownHero', [REF, REF, REF, BYTE]),
    # What the adventure screen posts for a computer player's battle.
    0x75130B80: ('CKillCombatEnemyCmd', [REF, REF]),
    0x75134CC0: ('CFinishCombat', [REF, REF, REF, I32]),
    0x75134CC1: ('CCloseCombat', [REF]),
    # A command a network game refused: the player, the reason and the
    # refused command's own record.
    0x20134C41: ('CRefusedCmd', [I32, I32, BYTES]),
}


class DecodeError(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def left(self):
        return len(self.data) - self.at

    def take(self, n):
        if n < 0 or n > self.left():
            raise DecodeError('%d bytes wanted, %d left' % (n, self.left()))
        piece = self.data[self.at:self.at + n]
        self.at += n
        return piece

    def i32(self):
        return struct.unpack('<i', self.take(4))[0]

    def u32(self):
        return struct.unpack('<I', self.take(4))[0]


def split_records(data):
    reader = Reader(data)
    records = []
    while reader.left():
        length = reader.i32()
        if length < 0 or length > reader.left():
            raise DecodeError('record %d is cut short' % (len(records) + 1))
        records.append(reader.take(length))
    return records


def read_field(reader, kind):
    if kind in (REF, I32):
        return reader.i32()
    if kind == BYTE:
        return reader.take(1)[0]
    if kind == TILE:
        return struct.unpack('<ii', reader.take(8))
    if kind == RES:
        return struct.unpack('<7i', reader.take(28))
    if kind == RECORD:
        return struct.unpack('<ii', reader.take(8))
    if kind == TILES:
        count = reader.i32()
        return [struct.unpack('<ii', reader.take(8)) for _ in range(count)]
    if kind == TEXT:
        return reader.take(reader.i32()).decode('latin-1')
    if kind == BYTES:
        return reader.take(reader.i32())
    raise DecodeError('unknown field kind ' + kind)


def read_command(reader):
    class_id = reader.u32()
    if class_id not in COMMANDS:
        raise DecodeError('class id 0x%08X has no known layout' % class_id)
    name, fields = COMMANDS[class_id]
    return name, [read_field(reader, kind) for kind in fields]


def decode(data):
    records = split_records(data)
    if len(records) < 2:
        raise DecodeError('a replay holds at least the game id and the start parameters')
    if len(records[0]) != 16:
        raise DecodeError('the game id is %d bytes' % len(records[0]))
    start = Reader(records[1])
    if start.u32() != START_PARAMETERS:
        raise DecodeError('record 2 holds no start parameters')
    players = [start.i32() for _ in range(start.i32())]
    game = {'players': players, 'map': start.i32(), 'difficulty': start.i32(), 'segments': []}
    if start.left():
        raise DecodeError('record 2 has %d bytes too many' % start.left())
    for number, record in enumerate(records[2:]):
        reader = Reader(record)
        count, checksum = reader.i32(), reader.i32()
        commands = [read_command(reader) for _ in range(count)]
        if reader.left():
            raise DecodeError('segment %d has %d bytes after its commands' % (number, reader.left()))
        game['segments'].append({'checksum': checksum, 'commands': commands})
    return game


def check(game, facts):
    """What the file layout says of a game driven by the adventure screen."""
    failures = []

    def expect(condition, text):
        if not condition:
            failures.append(text)

    segments = game['segments']
    expect(len(segments) == int(facts['segments']), 'segments: %d, the game ran %s' % (len(segments), facts['segments']))
    expect(game['map'] == int(facts['map']) and game['difficulty'] == int(facts['difficulty']), 'start parameters')
    expect(game['players'] == [], 'a local game lists no players')
    # The screen queues the clock command for the end of each segment it
    # runs; it executes at the start of the next one.
    for number, segment in enumerate(segments):
        times = [fields[1] for name, fields in segment['commands'] if name == 'CSetWorldTime']
        wanted = [] if number == 0 else [200 * number]
        expect(times == wanted, 'segment %d clock commands %r, wanted %r' % (number, times, wanted))
    names = [name for segment in segments for name, _ in segment['commands']]
    ends = names.count('CEndOfTurn')
    days = int(facts['days']) - int(facts['start_day'])
    expect(ends >= 2 * days, '%d ends of turn for %d days of two players' % (ends, days))
    expect(names.count('CSetWalkPathCmd') > 0, 'the heroes walked')
    expect(names.count('CStartMoveHeroCmd') > 0, 'the heroes started moving')
    return failures


GAME_TEST = 'CReplayGameTest.AGameWritesItsReplayAndTheReplayFollowsIt'


def self_test(test_binary, test_name=GAME_TEST):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, 'game.replay')
        env = dict(os.environ, TRANSPORT_REPLAY_OUT=out)
        run = subprocess.run([test_binary, '--gtest_filter=' + test_name],
                             env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0:
            print(run.stdout)
            return 1
        if not os.path.exists(out):
            print(run.stdout)
            print('the test wrote no replay (skipped?)')
            return 1
        with open(out, 'rb') as replay:
            data = replay.read()
        with open(out + '.facts') as lines:
            facts = dict(line.split() for line in lines if line.strip())
        try:
            game = decode(data)
        except DecodeError as error:
            print('decoding failed:', error)
            return 1
        failures = check(game, facts)
        for failure in failures:
            print('FAILED:', failure)
        # A cut file is refused, not misread.
        try:
            decode(data[:-3])
            print('FAILED: a cut file was decoded')
            failures.append('cut')
        except DecodeError:
            pass
        print('%d segments, %d commands decoded' % (len(game['segments']),
                                                    sum(len(s['commands']) for s in game['segments'])))
        return 1 if failures else 0


def main(argv):
    if len(argv) in (3, 4) and argv[1] == '--self-test':
        return self_test(*argv[2:])
    if len(argv) == 2:
        game = decode(open(argv[1], 'rb').read())
        print('map %d difficulty %d players %r' % (game['map'], game['difficulty'], game['players']))
        for number, segment in enumerate(game['segments']):
            print(number, segment['checksum'], segment['commands'])
        return 0
    print(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))
