#!/usr/bin/env python3
"""Writes the record source of the hero screens' windows
(data/records/ui_hero_screens.xml): the hero screen (window screen 11), the
spell book (17) with its side window (simple window 26), the parameter
screen (18), and the texts and textures the screens name. The windows the
screens find by name are placed here; every button posts its game message
through a named reaction of its screen. Own records are numbered from 7301."""
import sys
from xml.sax.saxutils import escape

records = []
next_id = [7301]


def new_id():
    value = next_id[0]
    next_id[0] += 1
    return value


def placement(x, y, w, h):
    return ('<Placement><Position><Value>%d %d</Value><Set>true</Set></Position>'
            '<Size><Value>%d %d</Value><Set>true</Set></Size>'
            '<VerticalAlign><Value>0</Value><Set>true</Set></VerticalAlign>'
            '<HorizontalAlign><Value>0</Value><Set>true</Set></HorizontalAlign></Placement>') % (x, y, w, h)


def text(record, value):
    records.append('<SText ID="%d"><Text>%s</Text></SText>' % (record, escape(value)))
    return record


def background(colour, texture=3101):
    record = new_id()
    records.append('<SBackgroundSimpleScallingTexture ID="%d"><Background><Texture>STexture:%d</Texture>'
                   '<Colour>0x%08X</Colour></Background></SBackgroundSimpleScallingTexture>' % (record, texture, colour))
    return record


def simple(name, x, y, w, h, colour=None, children=(), priority=1):
    shared = new_id()
    items = ''.join('<Item>%s</Item>' % child for child in children)
    back = '<Background>SBackgroundSimpleScallingTexture:%d</Background>' % background(colour) if colour is not None else ''
    records.append('<SWindowSimpleShared ID="%d"><Shared>%s%s</Shared></SWindowSimpleShared>'
                   % (shared, '<Children>%s</Children>' % items if items else '', back))
    record = new_id()
    records.append('<SWindowSimple ID="%d"><Window><Base><Shared>SWindowSimpleShared:%d</Shared></Base><Name>%s</Name>'
                   '<Priority>%d</Priority>%s</Window></SWindowSimple>' % (record, shared, name, priority, placement(x, y, w, h)))
    return 'SWindowSimple:%d' % record


def static_text(name, x, y, w, h, caption=None):
    label = ''
    if caption:
        foreground = new_id()
        records.append('<SForegroundTextString ID="%d"><Text>SText:%d</Text>'
                       '<Shared>SForegroundTextStringShared:1711</Shared></SForegroundTextString>' % (foreground, caption))
        label = '<Text>SForegroundTextString:%d</Text>' % foreground
    record = new_id()
    records.append('<SWindowStaticText ID="%d"><Window><Base><Shared>SWindowStaticTextShared:2001</Shared></Base>'
                   '%s<Name>%s</Name><Priority>2</Priority>%s</Window></SWindowStaticText>'
                   % (record, label, name, placement(x, y, w, h)))
    return 'SWindowStaticText:%d' % record


def line_list(name, x, y, w, h, visible, horizontal):
    record = new_id()
    records.append('<SWindow1LineList ID="%d"><Window><Base><Shared>SWindow1LineListShared:4701</Shared></Base>'
                   '<Name>%s</Name><Priority>1</Priority>%s</Window><VisibleItems>%d</VisibleItems>'
                   '<Horizontal>%s</Horizontal></SWindow1LineList>'
                   % (record, name, placement(x, y, w, h), visible, 'true' if horizontal else 'false'))
    return 'SWindow1LineList:%d' % record


class Screen:
    def __init__(self):
        self.reactions = []
        self.states = []

    def button(self, name, message, x, y, w, h, caption, tip):
        caption_id = text(new_id(), '<font face=System size=16><center>' + caption)
        tip_id = text(new_id(), tip)
        post = new_id()
        records.append('<SARSendGameMessage ID="%d"><Message>%s</Message></SARSendGameMessage>' % (post, message))
        run = new_id()
        records.append('<SUISRunReaction ID="%d"><Forward><Value>Post_%s</Value><Set>true</Set></Forward></SUISRunReaction>'
                       % (run, name))
        self.reactions.append('<NamedReaction><Reaction>SARSendGameMessage:%d</Reaction><Name>Post_%s</Name></NamedReaction>'
                              % (post, name))
        self.states.append('<NamedStates><Name>On_%s</Name><States><States><Item>SUISRunReaction:%d</Item></States>'
                           '</States></NamedStates>' % (name, run))
        record = new_id()
        records.append('<SWindowMSButton ID="%d"><Window><Base><Shared>SWindowMSButtonShared:2201</Shared></Base>'
                       '<Name>%s</Name><Tooltip>SText:%d</Tooltip><Priority>3</Priority>%s</Window><States><State>'
                       '<Reaction>On_%s</Reaction><Name>only</Name></State></States><Caption>SText:%d</Caption>'
                       '</SWindowMSButton>' % (record, name, tip_id, placement(x, y, w, h), name, caption_id))
        return 'SWindowMSButton:%d' % record

    def write(self, record, name, children):
        items = ''.join('<Item>%s</Item>' % child for child in children)
        records.append('<SWindowScreenShared ID="%d"><Shared><Children>%s</Children></Shared></SWindowScreenShared>'
                       % (record, items))
        records.append('<SWindowScreen ID="%d"><Window><Base><Shared>SWindowScreenShared:%d</Shared></Base><Name>%s</Name>'
                       '%s</Window><Reactions><Reactions>%s</Reactions></Reactions><NamedStates>%s</NamedStates>'
                       '</SWindowScreen>' % (record, record, name, placement(0, 0, 1024, 768),
                                             ''.join(self.reactions), ''.join(self.states)))


def hero_screen():
    screen = Screen()
    slots = [("ArtShoulders", 60, 150), ("ArtHead", 200, 40), ("ArtFinger1", 60, 380), ("ArtFinger2", 340, 380),
             ("ArtSecondary", 340, 260), ("ArtNeck", 340, 150), ("ArtChest", 200, 200), ("ArtPrimary", 60, 260),
             ("ArtFeet", 200, 420)]
    children = [simple(name, x, y, 100, 100) for name, x, y in slots]
    children += [line_list("CreaturesList", 40, 560, 490, 70, 7, True),
                 line_list("ArtifactList", 40, 650, 500, 100, 5, True),
                 line_list("HeroList", 900, 40, 96, 384, 4, False)]
    children += [screen.button("Params", "HS_Button_Params", 600, 600, 120, 40, "Parameters", "The hero's parameters and skills"),
                 screen.button("CastSpell", "HS_Button_Show_SpellBook", 740, 600, 120, 40, "Spell book", "Open the spell book"),
                 screen.button("DismissHero", "HS_Button_Dischadge", 600, 660, 120, 40, "Dismiss", "Dismiss the hero"),
                 screen.button("Exit", "HS_Button_Quit", 740, 660, 120, 40, "Back", "Back to the map")]
    panel = simple("HeroScr", 0, 0, 1024, 768, 0x60101820, children)
    screen.write(11, "HeroScreen", [panel])


def param_screen():
    screen = Screen()
    labels = [("Attack", "AttackVal"), ("Defense", "DefenseVal"), ("Spell power", "SpellPowerVal"),
              ("Knowledge", "KnowledgeVal"), ("Level", "LevelVal"), ("Morale", "AtribVal_6"), ("Luck", "AtribVal_7"),
              ("Spell points", "AtribVal_8"), ("Speciality", "AtribVal_5")]
    children = []
    for row, (label, value) in enumerate(labels):
        caption = text(new_id(), '<font face=System size=16>' + label)
        children.append(static_text(value + "Label", 40, 40 + row * 44, 140, 30, caption))
        children.append(static_text(value, 190, 40 + row * 44, 160, 30))
    children.append(simple("SpecialityPic", 370, 392, 64, 64))
    children += [simple("Skill", 480, 40, 64, 64, 0xFF304050), simple("Ability", 560, 40, 64, 64, 0xFF403050),
                 simple("Perk1", 640, 40, 64, 64, 0xFF305040),
                 static_text("SkillText", 480, 104, 64, 20), static_text("AbilityText", 560, 104, 64, 20),
                 static_text("PerkText", 640, 104, 64, 20)]
    children += [line_list("CreaturesList", 40, 560, 490, 70, 7, True),
                 line_list("HeroList", 900, 40, 96, 384, 4, False)]
    children += [screen.button("Inventory", "PS_Button_Inventary", 600, 600, 120, 40, "Inventory", "The hero's army and artifacts"),
                 screen.button("CastSpell", "HS_Button_Show_SpellBook", 740, 600, 120, 40, "Spell book", "Open the spell book"),
                 screen.button("DismissHero", "PS_Button_Dischadge", 600, 660, 120, 40, "Dismiss", "Dismiss the hero"),
                 screen.button("Exit", "PS_Button_Quit", 740, 660, 120, 40, "Back", "Back to the map")]
    panel = simple("ParamScr", 0, 0, 1024, 768, 0x60181018, children)
    screen.write(18, "ParamScreen", [panel])


def spell_book():
    # The book itself is a model drawn over this window: the window only
    # darkens the screen that opened the book.
    screen = Screen()
    shade = simple("BookShade", 0, 0, 1024, 768, 0xA0000000, [])
    screen.write(17, "SpellBook", [shade])
    # The side window the book builds and keeps.
    records.append('<SWindowSimpleShared ID="26"><Shared/></SWindowSimpleShared>')
    records.append('<SWindowSimple ID="26"><Window><Base><Shared>SWindowSimpleShared:26</Shared></Base><Name>BookSide</Name>'
                   '%s</Window></SWindowSimple>' % placement(0, 0, 1, 1))


def texts():
    tabs = {1671: "Combat spells", 1670: "Adventure spells", 1665: "School of fire", 1666: "School of water",
            1667: "School of air", 1668: "School of earth", 1674: "Abilities", 1673: "Next page",
            1672: "Previous page", 1669: "Close the book", 606: "The spell book"}
    for record, value in tabs.items():
        text(record, '<font face=System size=16>' + value)
    specialities = {1635: "Warrior", 1636: "Fights at the head of his army.", 1637: "Scholar",
                    1638: "Learns spells quickly.", 1639: "Commander", 1640: "His troops move faster.",
                    1641: "Mystic", 1642: "Restores spell points."}
    for record, value in specialities.items():
        text(record, value)
    for record, name in ((2076, "speciality_a"), (2077, "speciality_b"), (1786, "speciality_c"),
                         (2080, "spell_frame"), (2143, "spell_hover")):
        records.append('<STexture ID="%d"><FileName>Textures/UI/ObjectList/slot.dds</FileName>'
                       '<TextureType>1</TextureType></STexture>' % record)


def backdrop():
    # The hero screen's backdrop: the main menu's scenery under its first light.
    records.append('<SArenaDesc ID="36"><Objects><Item>SArenaEnvObject:3801</Item></Objects>'
                   '<Lights><Light><Enabled>true</Enabled><Position>304 284.23 22.5</Position><Colour>1 0.9 0.75</Colour>'
                   '<Intensity>1</Intensity><Radius>30</Radius></Light></Lights>'
                   '<Block><VectorA>304 24.5 -254.23</VectorA><VectorB>-25 0 0</VectorB><WordA>33</WordA><WordB>45</WordB></Block>'
                   '<ObstacleGroup></ObstacleGroup><Music></Music><Wind>SWind:1</Wind><Cameras></Cameras>'
                   '<AmbientLights><Item>SAmbientLight:38</Item></AmbientLights></SArenaDesc>')


backdrop()
hero_screen()
param_screen()
spell_book()
texts()
with open(sys.argv[1], 'w', encoding='utf-8') as out:
    out.write('<?xml version="1.0" encoding="utf-8" ?>\n')
    out.write('<!-- Written by data/ui/make_hero_ui.py: the hero screen (window screen 11), the spell book (17,\n'
              '     with simple window 26), the parameter screen (18), their texts and textures, the backdrop (arena 36). -->\n<Base>\n')
    for record in records:
        out.write('\t' + record + '\n')
    out.write('</Base>\n')
