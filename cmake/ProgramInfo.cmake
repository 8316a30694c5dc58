# What the programs say about themselves and who makes them: the About
# windows, the error messages, the setup programs and the metainfo take these
# from here. Included by the native build and the Windows cross build.

# Who makes the software.
set(VEMRA_MAKER_NAME "The VEMRA Calculator authors")
# The About window's one-line notice.
set(VEMRA_LEGAL_NOTICE "Open-source research software")
# Where users reach the makers: the calculators and the web page name it in
# their error messages. Empty by default, so that no address is named that no
# one reads: the messages then ask the user to tell their system
# administrator, and the About windows and the metadata name no address.
set(VEMRA_SUPPORT_EMAIL "" CACHE STRING
    "Support e-mail address named in the calculator's error messages (none when empty)")
# The project's web address, shown in the About windows and the metainfo;
# left out where it is empty, so that no address is shown that does not exist.
set(VEMRA_WEB_ADDRESS "" CACHE STRING "Web address shown in the About windows and the metainfo (none when empty)")
