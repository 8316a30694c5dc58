' A client of the VEMRACore component library as a spreadsheet macro would be:
' objects created by ProgID, properties through IDispatch, failures read from
' the Err object. Prints one "Name value" line per item read.
Option Explicit

Dim forward, fresh, reverse, value

' Forward: glucose and insulin in, %B and %S out.
Set forward = CreateObject("VEMRACore.VEMRA")
forward.Glucose = 5
forward.Insulin = 60
WScript.Echo "PercentB " & forward.PercentB
WScript.Echo "PercentS " & forward.PercentS

' A new object has no hormone: reading an output fails with error 380.
Set fresh = CreateObject("VEMRACore.VEMRA")
On Error Resume Next
value = fresh.PercentB
WScript.Echo "Err.Number " & Err.Number
WScript.Echo "Err.Source " & Err.Source
WScript.Echo "Err.Description " & Err.Description
Err.Clear
On Error GoTo 0

' Reverse: %B and %S in, the four concentrations out.
Set reverse = CreateObject("VEMRACore.VEMRA")
reverse.PercentB = 100
reverse.PercentS = 100
WScript.Echo "Glucose " & reverse.Glucose
WScript.Echo "Insulin " & reverse.Insulin
WScript.Echo "SpecificInsulin " & reverse.SpecificInsulin
WScript.Echo "CPeptide " & reverse.CPeptide

Set forward = Nothing
Set fresh = Nothing
Set reverse = Nothing
