// glfx 1
// Glowing beams (lightning): texture times vertex colour added to what is
// below, unlit and without fog, both faces.
shared float4 g_vLight, g_vLightColor, g_vAmbient, g_vCameraPos;
shared float4x4 g_mViewInv;
float4x4 g_mWorld, g_mWorldView, g_mWorldViewProjection, g_mView, g_mViewProjection;
texture tex0;

technique Additive
{
    pass P0
    {
        Lighting = false;
        FogEnable = false;
        Texture[0] = <tex0>;
        ColorOp[0] = Modulate; ColorArg1[0] = Texture; ColorArg2[0] = Diffuse;
        AlphaOp[0] = Modulate; AlphaArg1[0] = Texture; AlphaArg2[0] = Diffuse;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = One;
        ZWriteEnable = false;
        CullMode = None;
    }
}
