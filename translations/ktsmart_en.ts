<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AboutDialog</name>
    <message>
        <source>Dialog</source>
        <translation>About Kt Smart</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Kt Smart 1.0.3</source>
        <translation>Kt Smart 1.0.3</translation>
    </message>
    <message>
        <source>Commissioning and diagnostics for
variable-frequency drives: parameters,
four-channel scope and X/Y table over
Modbus-RTU, KeyBus and CAN.
Every step is logged to SysRecord.txt.</source>
        <translation>Commissioning and diagnostics for
variable-frequency drives: parameters,
four-channel scope and X/Y table over
Modbus-RTU, KeyBus and CAN.
Every step is logged to SysRecord.txt.</translation>
    </message>
</context>
<context>
    <name>ComThread</name>
    <message>
        <source>Could not connect serial port!</source>
        <translation>Could not connect the serial port!</translation>
    </message>
    <message>
        <source>Connection failed</source>
        <translation>Connection failed</translation>
    </message>
</context>
<context>
    <name>InputPara</name>
    <message>
        <source>Dialog</source>
        <translation>Edit Parameter</translation>
    </message>
    <message>
        <source>个位：</source>
        <translation>Ones:</translation>
    </message>
    <message>
        <source>0：电机1无PG矢量控制</source>
        <translation>0: Motor 1 sensorless vector control</translation>
    </message>
    <message>
        <source>1：电机1带PG矢量控制</source>
        <translation>1: Motor 1 vector control with encoder</translation>
    </message>
    <message>
        <source>2：电机1无PG VF控制</source>
        <translation>2: Motor 1 V/F control without encoder</translation>
    </message>
    <message>
        <source>3：电机1带PG VF控制</source>
        <translation>3: Motor 1 V/F control with encoder</translation>
    </message>
    <message>
        <source>十位：</source>
        <translation>Tens:</translation>
    </message>
    <message>
        <source>0：电机1异步电机</source>
        <translation>0: Motor 1 induction motor</translation>
    </message>
    <message>
        <source>1：电机1同步电机</source>
        <translation>1: Motor 1 synchronous motor</translation>
    </message>
    <message>
        <source>百位：</source>
        <translation>Hundreds:</translation>
    </message>
    <message>
        <source>0：电机2无PG矢量控制</source>
        <translation>0: Motor 2 sensorless vector control</translation>
    </message>
    <message>
        <source>1：电机2带PG矢量控制</source>
        <translation>1: Motor 2 vector control with encoder</translation>
    </message>
    <message>
        <source>2：电机2无PG VF控制</source>
        <translation>2: Motor 2 V/F control without encoder</translation>
    </message>
    <message>
        <source>3：电机2带PG VF控制</source>
        <translation>3: Motor 2 V/F control with encoder</translation>
    </message>
    <message>
        <source>千位：</source>
        <translation>Thousands:</translation>
    </message>
    <message>
        <source>0：电机2异步电机</source>
        <translation>0: Motor 2 induction motor</translation>
    </message>
    <message>
        <source>1：电机2同步电机</source>
        <translation>1: Motor 2 synchronous motor</translation>
    </message>
    <message>
        <source>Hz</source>
        <translation>Hz</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Parameter：</source>
        <translation>Parameter:</translation>
    </message>
    <message>
        <source>P02.01:电机与模式选择</source>
        <translation>P02.01:Motor and mode selection</translation>
    </message>
    <message>
        <source>Edit Parameter</source>
        <translation>Edit Parameter</translation>
    </message>
</context>
<context>
    <name>MDIPara</name>
    <message>
        <source>Description</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>Memory</source>
        <translation>Memory</translation>
    </message>
    <message>
        <source>Units</source>
        <translation>Units</translation>
    </message>
    <message>
        <source>Get Input data is</source>
        <translation>Input data:</translation>
    </message>
    <message>
        <source> Group is </source>
        <translation> group </translation>
    </message>
    <message>
        <source> Index is </source>
        <translation> index </translation>
    </message>
    <message>
        <source> Data is </source>
        <translation> data </translation>
    </message>
    <message>
        <source> 0X</source>
        <translation> 0X</translation>
    </message>
    <message>
        <source>X_Data(A)</source>
        <translation>X_Data(A)</translation>
    </message>
    <message>
        <source>Y_Data(A)</source>
        <translation>Y_Data(A)</translation>
    </message>
</context>
<context>
    <name>SysCfg</name>
    <message>
        <source>Setting</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>变频器系列:  </source>
        <translation>Drive series:  </translation>
    </message>
    <message>
        <source>通讯协议：</source>
        <translation>Protocol:</translation>
    </message>
    <message>
        <source>Modbus-RTU</source>
        <translation>Modbus-RTU</translation>
    </message>
    <message>
        <source>AutoCAN</source>
        <translation>AutoCAN</translation>
    </message>
    <message>
        <source>KeyBus</source>
        <translation>KeyBus</translation>
    </message>
    <message>
        <source>站点ID:</source>
        <translation>Station ID:</translation>
    </message>
    <message>
        <source>通信端口:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>波特率：</source>
        <translation>Baud rate:</translation>
    </message>
    <message>
        <source>数据格式：</source>
        <translation>Data format:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>WorkDir</name>
    <message>
        <source>Working directory for the example</source>
        <translation>Working directory for the example</translation>
    </message>
    <message>
        <source>Can not make the directory %1</source>
        <translation>Can not make the directory %1</translation>
    </message>
    <message>
        <source>Can not copy %1 to %2: %3</source>
        <translation>Can not copy %1 to %2: %3</translation>
    </message>
    <message>
        <source>it does not exist</source>
        <translation>it does not exist</translation>
    </message>
    <message>
        <source>it is not a directory</source>
        <translation>it is not a directory</translation>
    </message>
    <message>
        <source>it can not be entered</source>
        <translation>it can not be entered</translation>
    </message>
    <message>
        <source>Can not work in %1: %2.</source>
        <translation>Can not work in %1: %2.</translation>
    </message>
    <message>
        <source>There is no SysCfg.cfg in %1, so there are no drive series or ports to offer.

Make a working directory from the installed example?</source>
        <translation>There is no SysCfg.cfg in %1, so there are no drive series or ports to offer.

Make a working directory from the installed example?</translation>
    </message>
</context>
<context>
    <name>canthread</name>
    <message>
        <source>Open ZLG CAN OK!</source>
        <translation>Open ZLG CAN OK!</translation>
    </message>
    <message>
        <source>Init CAN OK!</source>
        <translation>Init CAN OK!</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>The language of the texts: en or zh_CN (without it, the system&apos;s).</source>
        <translation>The language of the texts: en or zh_CN (without it, the system&apos;s).</translation>
    </message>
    <message>
        <source>Commissioning and diagnostics of variable-frequency motor drives.</source>
        <translation>Commissioning and diagnostics of variable-frequency motor drives.</translation>
    </message>
    <message>
        <source>The working directory: SysCfg.cfg, the series catalogues, TableData.txt and the run log SysRecord.txt. Without one, the current directory.</source>
        <translation>The working directory: SysCfg.cfg, the series catalogues, TableData.txt and the run log SysRecord.txt. Without one, the current directory.</translation>
    </message>
    <message>
        <source>Unknown language %1: en or zh_CN.</source>
        <translation>Unknown language %1: en or zh_CN.</translation>
    </message>
</context>
</TS>
